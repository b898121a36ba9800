#pragma once
// The favourites as the settings keep them: subkey "Favoris", one value per favourite, named
// after its full path (true as data, never read), in the order the user gets them in the
// menu. Paths compare without regard to case, as every settings name does, so a path is a
// favourite at most once. GUI-free: QtCore, the settings and the platform layer only.
//
// Several instances of the program may change the list at the same moment. Every change is a
// read-modify-write of the whole list, so each one holds a lock file beside the settings
// database for its duration: neither of two additions made at once is lost. A change also
// never empties the subkey on its way (values are written, deleted or moved one by one), so a
// process killed in the middle leaves every favourite but, at worst, the one being moved.
//
// Each function shows the settings error message once through settingsGuard when the store
// fails; a subkey that cannot be opened or created skips the change quietly. Main thread.
#include <QStringList>

#include <functional>
#include <optional>

namespace favourites {

// Whether 'path' can be reached now as a file, a folder or a mount point (links followed).
bool pathExists(const QString &path);
using ExistsTest = std::function<bool(const QString &path)>;

// The favourites in store order; empty when there are none or the store could not be read
// (after its message).
QStringList favouritePaths();

// Makes 'path' a favourite (kept at its first place when it already is one) and drops from
// the store every favourite that 'exists' reports gone, the new one included. False when the
// store was not changed (it could not be opened, or failed).
bool addFavourite(const QString &path, const ExistsTest &exists = pathExists);

// Removes the favourite 'path' when it is one. False when there are no favourites at all or
// the store failed.
bool removeFavourite(const QString &path);

// Sorts the favourites alphabetically with the collation of the default locale, without
// regard to case, after dropping those that are gone, and stores that order. Returns the
// stored list, or nullopt when the store could not be changed. The list is the store's at
// the moment of sorting, so a favourite another instance added meanwhile is kept.
std::optional<QStringList> sortFavourites(const ExistsTest &exists = pathExists);

// The locale's order of 'paths', case ignored; used by sortFavourites.
QStringList sortedPaths(QStringList paths);

// The old settings file of an earlier version: "ravendole.ini" in the program's data folder.
QString legacyFilePath();
// The key names of its section "Favoris", in file order (values ignored; a second key of the
// same name, case ignored, is the same favourite).
QStringList legacyFavouriteNames(const QByteArray &iniBytes);
// Appends the favourites of the old file to the store, in file order. False when the file
// could not be read or the store could not be changed.
bool importLegacyFavourites(const QString &iniPath);

// The flag "TransfertFavorisEffectue" of "Mainform": the import question has been asked.
bool importQuestionAsked();
// Sets the flag; a failure shows "Erreur d'écriture dans le registre" and returns false.
bool setImportQuestionAsked();

} // namespace favourites

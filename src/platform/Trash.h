#pragma once
// The recycle bin: the freedesktop.org trash of the user.
//
// An item goes to the home trash ($XDG_DATA_HOME/Trash) when it lives on the same file
// system as $XDG_DATA_HOME, otherwise to the trash at the top of its own volume:
// $topdir/.Trash/$uid when $topdir/.Trash is a real folder with the sticky bit, else
// $topdir/.Trash-$uid (created, mode 0700). The info file is written first with O_EXCL, then
// the item is renamed into files/ without ever replacing anything, so a crash leaves at worst
// an info file without content, never content without a name.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace rv::platform {

// Moves 'path' (a file, a link or a whole folder) to the trash. Returns an empty text on
// success, else an error text naming the path and the OS reason. A link is trashed itself,
// never its target.
QString moveToTrash(const QString &path);
// The same for a path given by its raw bytes (names that are not valid UTF-8).
QString moveToTrashNative(const QByteArray &path);

// The folder that moveToTrash would use for 'path' (created when needed); empty with an
// error text in 'error' when there is none.
QByteArray trashFolderFor(const QByteArray &path, QString *error = nullptr);

// The home trash folder, "$XDG_DATA_HOME/Trash" (not created here).
QByteArray homeTrashFolder();

// Every trash folder of this user that exists now: the home trash first, then the trashes
// at the top of the mounted volumes.
QList<QByteArray> trashFolders();

struct TrashEntry
{
    QByteArray trashFolder;    // the trash folder holding the entry
    QByteArray fileName;       // its name in files/ and (with ".trashinfo") in info/
    QByteArray originalPath;   // absolute original path (bytes); empty when the info is missing
    QDateTime deletionDate;    // invalid when missing
    qint64 size = 0;           // files: logical size; folders: space used on disk
    bool isFolder = false;
    bool hasInfo = true;       // false: content without an info file (show it as such)
    bool hasContent = true;    // false: an info file whose content is gone

    QString displayPath() const;
};

// Every entry of every trash folder of this user. The overloads taking 'folders' work on
// those trash folders only (a test keeps to its own home trash so).
QList<TrashEntry> trashEntries();
QList<TrashEntry> trashEntries(const QList<QByteArray> &folders);

// The total size of the trash. Folder sizes come from each trash's "directorysizes" cache
// when it is still valid and are measured (and the cache rewritten) otherwise.
qint64 trashSize();
qint64 trashSize(const QList<QByteArray> &folders);

// Removes every entry of this user's trashes: the content first, then its info file.
// Returns the errors met, one text per item that could not be removed (empty when all went).
QStringList emptyTrash();
QStringList emptyTrash(const QList<QByteArray> &folders);

// Removes one entry for good. Empty on success, else the error text.
QString removeTrashEntry(const TrashEntry &entry);

// Puts an entry back where it was deleted from, creating the missing folders above it.
// Never replaces an item that now holds that place, and refuses an original path that is not
// a plain absolute path (with "." or ".." in it) or, for the trash of a volume, that leads out
// of that volume. The info file goes once the item is back. Empty on success, else the error
// text naming the original path and the reason.
QString restoreTrashEntry(const TrashEntry &entry);

// Deletes 'name' in the folder 'dirfd' and everything below it, never following a link.
// Write and search permission are given back to the user's own folders on the way, as a
// read-only folder could not be emptied otherwise. Empty on success, else the first error.
QString removeTreeAt(int dirfd, const QByteArray &name, const QByteArray &pathForMessages);

} // namespace rv::platform

#pragma once
// The places shown at the top of the folder tree, above the volumes: the home folder, the
// user's folders that exist, and the trash. GUI-free apart from placeText().
#include <QByteArray>
#include <QList>
#include <QString>

struct Place
{
    enum Kind { Home, UserFolder, Trash };
    Kind kind = UserFolder;
    QByteArray path;       // the full path; kTrashPlace for the trash
    const char *key = "";      // its name: a key of the language file's section "Emplacements"
    const char *design = "";   // the French design text of that name
    const char *iconName = ""; // the icon theme's name for it
};

// The path of the trash's node: no folder on disk has it (it is not absolute), so whatever
// walks the tree by path finds nothing there.
inline const QByteArray kTrashPlace = QByteArrayLiteral("trash:///");

// The home folder, then those of Documents, Téléchargements, Images, Musique, Vidéos and
// Bureau (from the user-dirs file) that are folders now, each once and none equal to the
// home folder. Looks at the disk: a few stat calls on the user's own folders.
QList<Place> userPlaces();

// The trash's place.
Place trashPlace();

// The name of a place in the program's language. GUI thread only (it reads the language
// file).
QString placeText(const Place &place);
QString placesText(const char *key, const char *design);

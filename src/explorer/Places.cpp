/*
 * Builds the places shown above the volumes. First comes the home folder when it is a directory.
 * Then come the XDG user folders of the fixed table, in table order, each only when it exists,
 * differs from home and is not listed yet. The trash has a fixed non-absolute path. Names are
 * looked up in the language file's Emplacements section by key, with the French design text when
 * the lookup is empty.
 */
#include "Places.h"

#include "DirReader.h"
#include "FileStatus.h"
#include "Formatting.h"
#include "UserDirs.h"

#include <algorithm>

using namespace rv::platform;

QList<Place> userPlaces()
{
    // Each row pairs the user-dirs name with the language key, the French fallback and the icon
    // theme name.
    struct Known
    {
        const char *xdgName;
        const char *key;
        const char *design;
        const char *icon;
    };
    static const Known known[] = {
        {"DOCUMENTS", "PlaceDocuments", "Documents", "folder-documents"},
        {"DOWNLOAD", "PlaceTelechargements", "Téléchargements", "folder-download"},
        {"PICTURES", "PlaceImages", "Images", "folder-pictures"},
        {"MUSIC", "PlaceMusique", "Musique", "folder-music"},
        {"VIDEOS", "PlaceVideos", "Vidéos", "folder-videos"},
        {"DESKTOP", "PlaceBureau", "Bureau", "user-desktop"},
    };
    QList<Place> places;
    const QByteArray home = nativePath(homeFolder());
    if (isDirectory(home))
        places.append({Place::Home, home, "PlaceDossierPersonnel", "Dossier personnel", "user-home"});
    for (const Known &k : known) {
        const QByteArray path = nativePath(userDir(QLatin1String(k.xdgName)));
        // An empty path, or one equal to home, is skipped, so home appears only once.
        if (path.isEmpty() || path == home || !isDirectory(path))
            continue;
        // Two names for one folder (DOWNLOAD and DESKTOP set alike) show it once.
        const bool listed = std::any_of(places.cbegin(), places.cend(), [&](const Place &p) { return p.path == path; });
        if (!listed)
            places.append({Place::UserFolder, path, k.key, k.design, k.icon});
    }
    return places;
}

Place trashPlace()
{
    return {Place::Trash, kTrashPlace, "PlaceCorbeille", "Corbeille", "user-trash"};
}

QString placesText(const char *key, const char *design)
{
    const QString text = appText(QStringLiteral("Emplacements"), QLatin1String(key));
    return text.isEmpty() ? QString::fromUtf8(design) : text;
}

QString placeText(const Place &place)
{
    return placesText(place.key, place.design);
}

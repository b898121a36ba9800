#include "Trash.h"

#include "DirReader.h"
#include "FileStatus.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

// Putting an entry of the trash back where it came from.
namespace rv::platform {

namespace {

QString restoreFailure(const QByteArray &path, const QString &reason)
{
    return platformWord("RestaurationImpossible", "Impossible de restaurer «\u00a0%1\u00a0»\u00a0: %2").arg(displayName(path), reason);
}

// The info file is outside input (a volume's trash comes with the volume): only a plain
// absolute path is followed, never one that climbs with "..".
bool isPlainAbsolute(const QByteArray &path)
{
    if (!path.startsWith('/') || path == "/")
        return false;
    const QByteArrayList parts = path.mid(1).split('/');
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    }
    return true;
}

// The top of the volume a trash folder belongs to: "$topdir/.Trash-$uid" or
// "$topdir/.Trash/$uid".
QByteArray volumeTopOf(const QByteArray &trash)
{
    const SplitPath up = splitPath(trash);
    const SplitPath upper = splitPath(up.parent);
    return upper.name == ".Trash" ? upper.parent : up.parent;
}

// Moves 'from' in 'fromDir' to 'to' in 'toDir' without ever replacing an existing item.
// Where the filesystem lacks RENAME_NOREPLACE, a look then a plain rename: the window
// between them is the user's own folder.
int moveNoReplace(int fromDir, const QByteArray &from, int toDir, const QByteArray &to)
{
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st;
    if (::fstatat(toDir, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromDir, from.constData(), toDir, to.constData()) == 0 ? 0 : errno;
}

} // namespace

QString restoreTrashEntry(const TrashEntry &entry)
{
    const QByteArray target = entry.originalPath;
    if (!entry.hasInfo || target.isEmpty())
        return restoreFailure(joinPath(joinPath(entry.trashFolder, "files"), entry.fileName),
                              platformWord("OrigineInconnue", "son emplacement d'origine est inconnu"));
    if (!entry.hasContent)
        return restoreFailure(target, platformWord("ContenuHorsCorbeille", "son contenu n'est plus dans la corbeille"));
    const bool fromVolume = entry.trashFolder != homeTrashFolder();
    const QByteArray top = volumeTopOf(entry.trashFolder);
    if (!isPlainAbsolute(target) || (fromVolume && top != "/" && !target.startsWith(top + '/')))
        return restoreFailure(target, platformWord("OrigineInvalide", "son emplacement d'origine n'est pas valable"));

    const SplitPath place = splitPath(target);
    if (!makeFolderPath(place.parent))
        return restoreFailure(target, errorText(errno));
    Fd parent(openDir(place.parent));
    Fd files(openDirAt(kWorkingFolder, joinPath(entry.trashFolder, "files").constData()));
    if (!parent.isValid() || !files.isValid())
        return restoreFailure(target, errorText(errno));
    const int error = moveNoReplace(files.get(), entry.fileName, parent.get(), place.name);
    if (error == EEXIST)
        return restoreFailure(target, platformWord("NomPrisALOrigine", "un élément de ce nom s'y trouve déjà"));
    if (error != 0)
        return restoreFailure(target, errorText(error));
    // The item is back: an info file left by a failure here would only show as an entry
    // whose content is gone.
    const QByteArray info = joinPath(joinPath(entry.trashFolder, "info"), entry.fileName + ".trashinfo");
    if (!removeFileAt(kWorkingFolder, info.constData()) && errno != ENOENT)
        return restoreFailure(target, platformWord("FicheRestee", "l'élément est revenu, mais sa fiche reste dans la corbeille (%1)")
                                          .arg(errorText(errno)));
    return {};
}

} // namespace rv::platform

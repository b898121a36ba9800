#include "Trash.h"

#include "DirReader.h"
#include "FileStatus.h"
#include "TreeWalk.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// Removing what is in the trash: entries and their info files, trees of any depth.
namespace rv::platform {

namespace {

QString removalFailure(const QByteArray &path, int error)
{
    return platformWord("SuppressionImpossible", "Impossible de supprimer «\u00a0%1\u00a0»\u00a0: %2")
        .arg(displayName(path), errorText(error));
}

// Gives the user's own folder back the permissions needed to empty it.
void makeEmptiable(int dir, const char *name, const NodeStat &st)
{
    if (st.uid == ::getuid() && (st.mode & 0700) != 0700)
        ::fchmodat(dir, name, (st.mode & 07777) | 0700, 0);
}

// Removes files as they are met and folders once emptied, keeping the first error. A mount
// met below is not entered: what it holds belongs to another filesystem, and the folder it
// stands in could not be removed anyway (EBUSY).
class TreeRemover : public TreeVisitor
{
public:
    QString firstError;

    bool entry(const WalkEntry &e) override
    {
        if (e.kind == NodeKind::Folder) {
            NodeStat st;
            if (statAt(e.dir(), e.name, st))
                makeEmptiable(e.dir(), e.name, st);
            return true;
        }
        if (!removeFileAt(e.dir(), e.name) && errno != ENOENT)
            keep(e.path(), errno);
        return false;
    }
    void folderDone(const FolderChain &parent, const char *name) override
    {
        if (!removeFolderAt(parent.fd(), name) && errno != ENOENT)
            keep(joinPath(parent.path(), QByteArray(name)), errno);
    }
    void failed(const QByteArray &path, int error) override { keep(path, error); }
    void mountSkipped(const WalkEntry &e) override { keep(e.path(), EBUSY); }

    void keep(const QByteArray &path, int error)
    {
        if (firstError.isEmpty())
            firstError = removalFailure(path, error);
    }
};

} // namespace

QString removeTreeAt(int dirfd, const QByteArray &name, const QByteArray &pathForMessages)
{
    NodeStat st;
    if (!statAt(dirfd, name.constData(), st))
        return errno == ENOENT ? QString() : removalFailure(pathForMessages, errno);
    if (!st.isFolder()) {
        if (!removeFileAt(dirfd, name.constData()) && errno != ENOENT)
            return removalFailure(pathForMessages, errno);
        return {};
    }
    NodeStat parent;
    if (!statAt(dirfd, ".", parent))
        return removalFailure(pathForMessages, errno);
    if (isMountRootAt(dirfd, name.constData(), parent.device))
        return removalFailure(pathForMessages, EBUSY);
    makeEmptiable(dirfd, name.constData(), st);
    TreeRemover remover;
    WalkOptions options;
    options.mounts = MountPolicy::Skip;
    options.shownRoot = pathForMessages;
    if (!walkTree(dirfd, name, remover, options))
        return removalFailure(pathForMessages, errno);
    if (!removeFolderAt(dirfd, name.constData()) && remover.firstError.isEmpty())
        remover.keep(pathForMessages, errno);
    return remover.firstError;
}

QString removeTrashEntry(const TrashEntry &entry)
{
    Fd filesDir(openDirAt(kWorkingFolder, joinPath(entry.trashFolder, "files").constData()));
    if (entry.hasContent && filesDir.isValid()) {
        const QString error = removeTreeAt(filesDir.get(), entry.fileName,
                                           joinPath(joinPath(entry.trashFolder, "files"), entry.fileName));
        if (!error.isEmpty())
            return error;
    }
    if (entry.hasInfo) {
        const QByteArray info = joinPath(joinPath(entry.trashFolder, "info"), entry.fileName + ".trashinfo");
        if (!removeFileAt(kWorkingFolder, info.constData()) && errno != ENOENT)
            return removalFailure(info, errno);
    }
    return {};
}

} // namespace rv::platform

#pragma once
// The chain of open folders of a depth-first walk, for trees of any depth.
//
// A walk that keeps one descriptor per level runs out of descriptors ("too many open files")
// long before it runs out of tree. The chain keeps the root and the deepest folders open and
// closes the shallowest ones as the walk goes down; climbing back, a closed folder is reopened
// through ".." of its child and accepted only if it is the same folder (device and inode).
#include "FileStatus.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace rv::platform {

// The chain of open folders from a walk's root down to the folder being worked in. Holds at
// most 'maxOpen' descriptors whatever the depth: the root stays open, the shallowest of the
// others are closed as the walk goes down and reopened through ".." of their child, checked
// by device and inode, as it climbs back. Not thread-safe: one chain per walking thread.
class FolderChain
{
public:
    // 'maxOpen' is taken as at least 2 (the root and the current folder).
    explicit FolderChain(int maxOpen = 64);
    FolderChain(const FolderChain &) = delete;
    FolderChain &operator=(const FolderChain &) = delete;
    FolderChain(FolderChain &&) = default;
    FolderChain &operator=(FolderChain &&) = default;

    // Starts the chain at the folder 'name' of 'dir' (kWorkingFolder and a whole path allowed),
    // closing whatever chain was open. A final link is followed only with 'followLink' (a path
    // the user chose names what they look at). False and errno when it is no folder or cannot
    // be opened; the chain is then empty.
    bool openRoot(int dir, const QByteArray &name, bool followLink = false);
    // Starts the chain at a folder the caller opened ('st' its status, 'name' for path()).
    void adoptRoot(Fd folder, const NodeStat &st, const QByteArray &name = {});
    // Closes every descriptor of the chain, which is then empty.
    void close();
    // Enters the subfolder 'name' of the current folder; never through a link (ELOOP or
    // ENOTDIR), nor from a folder that was lost (ESTALE). False and errno, the chain unchanged.
    bool enter(const char *name);
    bool enter(const QByteArray &name) { return enter(name.constData()); }
    // Opens the subfolder 'name' of the current folder as enter() does, without entering it.
    // When the process runs out of descriptors, the chain closes its shallowest ones and keeps
    // to fewer from then on, so a walk goes on under a lower limit than 'maxOpen' supposes.
    Fd openSubfolder(const char *name);
    // Enters the subfolder 'name' that the caller opened from the current folder (with
    // openSubfolder) and took the status 'st' of.
    void enterOpened(const char *name, Fd folder, const NodeStat &st);
    // The same without the status: the chain reads it from the descriptor only when it needs
    // it (current(), repeatsAncestor(), or before it closes that descriptor), which spares a
    // walk that never climbs far nor asks a call per folder.
    void enterOpened(const char *name, Fd folder);
    // Opens the subfolder 'name' of the folder at 'depth' (0 the root, at most depth()) as
    // openSubfolder() does, leaving the chain as it is: a closed ancestor is reached again by
    // its names from the deepest open folder above it, each step checked by device and inode.
    // Invalid with errno when it cannot be opened (ESTALE: the ancestor left its place).
    Fd openSubfolderOf(int depth, const char *name) const;
    // Climbs back to the parent. False (errno ESTALE) when the parent cannot be reopened as
    // the same folder (the tree was moved under the walk): the chain is then at the parent,
    // which is lost (fd() is -1), and the walk must stop that branch and leave again. A lost
    // folder is sought again from the deepest open ancestor by its names, still checked by
    // device and inode, so a rename below it loses only the renamed branch. At the root:
    // false (EINVAL).
    bool leave();

    bool isOpen() const { return !m_links.empty() && m_depth >= 0; }
    // The current folder's descriptor, owned by the chain and valid until the next call that
    // changes the chain; -1 when the current folder was lost or the chain is empty.
    int fd() const { return isOpen() ? m_links[size_t(m_depth)].fd.get() : -1; }
    // Its status (device, inode, ...) as it was when entered.
    const NodeStat &current() const { return statusOf(m_links[size_t(m_depth)]); }
    int depth() const { return m_depth; } // 0 at the root, -1 when the chain is empty
    // The root's name joined with the names entered, for messages.
    QByteArray path() const;
    // Shows the root as 'shownPath' in path() (a root opened relative to a folder).
    void showRootAs(const QByteArray &shownPath);
    // Whether the current folder is also one of its ancestors (a bind mount looping back):
    // a walk that entered it would never end.
    bool repeatsAncestor() const;
    // The number of descriptors the chain holds open now (at most 'maxOpen').
    int openCount() const { return m_open; }

private:
    struct Link
    {
        Fd fd;
        mutable NodeStat st;
        mutable bool hasSt = false;   // st read (always, once the descriptor is closed)
        std::string name;
    };
    static const NodeStat &statusOf(const Link &link);
    void closeShallowest();
    bool reopenThroughChild(Link &parent, const Link &child);
    bool reopenFromAncestor(int index);
    Fd reachByNames(int index) const;

    std::vector<Link> m_links; // reused from walk to walk: only a deeper chain allocates
    int m_maxOpen;
    int m_depth = -1;
    int m_open = 0;
    int m_firstOpen = 1;       // below the root, the shallowest link whose descriptor is open
};

// The descriptors each of 'walkers' chains walking at once in this process may hold, so that
// together they stay well under the process's limit on open files (a share of what is left
// once a reserve for the rest of the process is set aside): between 3 and 'most'.
int chainBudget(int walkers, int most = 64);

// Whether entering 'name' of the chain's current folder would cross into another mount:
// another filesystem or a bind mount (isMountRootAt, the one place that test lives). False
// with errno when the entry cannot be read; a link is never a mount root.
bool isMountRootIn(const FolderChain &chain, const char *name);

} // namespace rv::platform

#pragma once
// A depth-first walk of a folder tree, for engines that act on every entry (shredding,
// purging, removing, measuring). Names are the bytes the file system holds, links are never
// followed, the depth is bounded by nothing (FolderChain), and an entry that cannot be reached
// is reported and walked around.
#include "FolderChain.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>

namespace rv::platform {

// What the walk does with a folder below the root that is the root of a mount.
enum class MountPolicy : std::uint8_t {
    Enter,             // walked like any folder
    Skip,              // not entered nor visited: reported through TreeVisitor::mountSkipped
    CountIdentityOnce, // every folder identity (device + inode) walked once: a bind mount of a
                       // folder met elsewhere in the tree is listed as an entry, not entered
};

// One entry of the folder being walked, valid during the call only.
struct WalkEntry
{
    const FolderChain &folder; // the folder holding the entry: fd(), depth(), path()
    const char *name;
    NodeKind kind;             // from the listing, or a stat when the listing leaves it Unknown

    int dir() const { return folder.fd(); }
    // The entry's path, for messages.
    QByteArray path() const;
};

// The walk's callbacks, all on the walking thread. The descriptors they are given belong to
// the walk and stay valid during the call only.
class TreeVisitor
{
public:
    virtual ~TreeVisitor() = default;
    // Pre-order, each entry below the root once. For a folder, the answer says whether to
    // enter it (ignored for anything else: links are never followed).
    virtual bool entry(const WalkEntry &entry) = 0;
    // Post-order: every entry of the folder 'name' of 'parent' was visited (or reported), the
    // folder is closed, 'parent' is open, and 'name' still stands for the folder walked, so
    // that it can be removed. Not called for the root, for a folder that was not entered, nor
    // for one moved away from its name while it was walked (reported ESTALE instead).
    virtual void folderDone(const FolderChain &parent, const char *name) {}
    // An entry that could not be walked: a folder that cannot be opened or read (the walk goes
    // on with what was read), whose mount status cannot be read (under Skip it is then not
    // entered), that loops back to an ancestor (ELOOP), or that the tree's moving under the
    // walk took away (ESTALE: a folder whose remaining entries are out of reach, or one no
    // longer under its name). Entries that vanish between the listing and their visit are not
    // reported.
    virtual void failed(const QByteArray &path, int error) {}
    // A mount root left alone under MountPolicy::Skip (entry() is not called for it).
    virtual void mountSkipped(const WalkEntry &entry) {}
};

struct WalkOptions
{
    MountPolicy mounts = MountPolicy::Skip;
    bool followRootLink = false;               // the root given as a link the user chose
    const std::atomic<bool> *cancel = nullptr; // checked between entries
    int maxOpen = 64;                          // descriptors the walk may hold
    QByteArray shownRoot;                      // the root's path in messages (default: 'name')
};

// Walks every entry below the folder 'name' of 'dir' (kWorkingFolder and a whole path
// allowed), depth first, in the order the system lists each folder. Returns false with errno
// when the root cannot be opened as a folder; true otherwise, also when cancelled (the caller
// owns the flag) or when entries failed (reported to the visitor). A folder whose identity
// is one of its own ancestors (a bind mount looping back) is reported (ELOOP), not entered.
bool walkTree(int dir, const QByteArray &name, TreeVisitor &visitor,
              const WalkOptions &options = {});

} // namespace rv::platform

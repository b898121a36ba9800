#include "TreeWalk.h"

#include "DirReader.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace rv::platform {

QByteArray WalkEntry::path() const
{
    return joinPath(folder.path(), QByteArray(name));
}

namespace {

constexpr long kListBuffer = 64 * 1024;

struct Identity
{
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const Identity &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

struct IdentityHash
{
    size_t operator()(const Identity &id) const
    {
        return std::hash<std::uint64_t>()(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
    }
};

// One folder of the walk. Its listing is read whole before any of its entries is visited (a
// visitor may remove them), as records of a kind byte and a name ending in '\0'; the records
// are reused from folder to folder, so only a deeper chain or a larger folder allocates.
struct Level
{
    std::string listing;
    size_t next = 0;          // the next record to visit
    size_t nameInParent = 0;  // where this folder's name stands in its parent's listing
    bool lost = false;        // no longer reachable: its remaining entries are left alone
};

class Walk
{
public:
    Walk(TreeVisitor &visitor, const WalkOptions &options)
        : m_visitor(visitor), m_options(options), m_chain(options.maxOpen),
          m_buffer(new char[kListBuffer])
    {
    }

    bool run(int dir, const QByteArray &name)
    {
        if (!m_chain.openRoot(dir, name, m_options.followRootLink))
            return false;
        if (!m_options.shownRoot.isEmpty())
            m_chain.showRootAs(m_options.shownRoot);
        remember(m_chain.current());
        int depth = 0;
        list(0);
        while (!cancelled()) {
            Level &level = m_levels[size_t(depth)];
            if (level.lost || level.next >= level.listing.size()) {
                if (depth == 0)
                    break;
                finish(depth--);
                continue;
            }
            const char *record = level.listing.data() + level.next;
            const size_t nameAt = level.next + 1;
            level.next = nameAt + std::strlen(record + 1) + 1;
            if (visit(NodeKind(record[0]), record + 1)) {
                ++depth;
                list(depth);
                m_levels[size_t(depth)].nameInParent = nameAt;
            }
        }
        return true;
    }

private:
    bool cancelled() const
    {
        return m_options.cancel && m_options.cancel->load(std::memory_order_relaxed);
    }

    // Reads the current folder, which is at 'depth', into its level.
    void list(int depth)
    {
        if (m_levels.size() == size_t(depth))
            m_levels.emplace_back();
        Level &level = m_levels[size_t(depth)];
        level.listing.clear();
        level.next = 0;
        level.lost = false;
        DirReader reader(m_chain.fd(), m_buffer.get(), kListBuffer);
        const char *name = nullptr;
        unsigned char type = 0;
        while (reader.nextRaw(name, type)) {
            level.listing.push_back(char(kindOfDirentType(type)));
            level.listing.append(name, std::strlen(name) + 1);
        }
        if (reader.error() != 0)
            m_visitor.failed(m_chain.path(), reader.error());
    }

    // Visits one entry of the current folder; true when it is a folder now entered.
    bool visit(NodeKind kind, const char *name)
    {
        if (kind == NodeKind::Unknown) {
            NodeStat st;
            if (!statAt(m_chain.fd(), name, st))
                return false;   // gone since the listing
            kind = st.kind;
        }
        const WalkEntry entry{m_chain, name, kind};
        if (kind == NodeKind::Folder && m_options.mounts == MountPolicy::Skip) {
            if (isMountRootIn(m_chain, name)) {
                m_visitor.mountSkipped(entry);
                return false;
            }
            if (errno != 0) {   // cannot tell: never entered on a guess
                if (errno != ENOENT)
                    m_visitor.failed(entry.path(), errno);
                return false;
            }
        }
        if (!m_visitor.entry(entry) || kind != NodeKind::Folder)
            return false;
        if (!m_chain.enter(name)) {
            if (errno != ENOENT)
                m_visitor.failed(entry.path(), errno);
            return false;
        }
        if (m_options.mounts == MountPolicy::CountIdentityOnce ? remember(m_chain.current())
                                                               : !m_chain.repeatsAncestor())
            return true;
        if (m_options.mounts != MountPolicy::CountIdentityOnce)
            m_visitor.failed(m_chain.path(), ELOOP);
        if (!m_chain.leave())
            lose(m_chain.depth());
        return false;
    }

    // Whether a folder identity is walked for the first time (always, but for sizes).
    bool remember(const NodeStat &st)
    {
        if (m_options.mounts != MountPolicy::CountIdentityOnce)
            return true;
        return m_seen.insert(Identity{st.device, st.inode}).second;
    }

    // The folder at 'depth' is done: back to its parent, which can then remove it by name,
    // provided the name still stands for the folder just walked.
    void finish(int depth)
    {
        const bool wasLost = m_levels[size_t(depth)].lost;
        const NodeStat walked = m_chain.current();
        if (!m_chain.leave()) {
            lose(depth - 1);
            return;
        }
        if (wasLost)
            return;
        const char *name = m_levels[size_t(depth - 1)].listing.data() + m_levels[size_t(depth)].nameInParent;
        NodeStat now;
        if (statAt(m_chain.fd(), name, now) && now.sameNode(walked))
            m_visitor.folderDone(m_chain, name);
        else
            m_visitor.failed(joinPath(m_chain.path(), QByteArray(name)), ESTALE);
    }

    void lose(int depth)
    {
        m_levels[size_t(depth)].lost = true;
        m_visitor.failed(m_chain.path(), ESTALE);
    }

    TreeVisitor &m_visitor;
    const WalkOptions &m_options;
    FolderChain m_chain;
    std::unique_ptr<char[]> m_buffer;
    std::vector<Level> m_levels;
    std::unordered_set<Identity, IdentityHash> m_seen;
};

} // namespace

bool walkTree(int dir, const QByteArray &name, TreeVisitor &visitor, const WalkOptions &options)
{
    Walk walk(visitor, options);
    return walk.run(dir, name);
}

} // namespace rv::platform

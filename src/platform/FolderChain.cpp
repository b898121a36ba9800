#include "FolderChain.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>

namespace rv::platform {

// The open descriptors are the root and a window of the deepest links: links 1 to
// m_firstOpen - 1 are closed, m_firstOpen to m_depth open (but for a lost current folder).
// Going down keeps at most maxOpen - 1 open, so the one more opened while climbing back
// (a parent reopened before its child is closed) stays within maxOpen.

FolderChain::FolderChain(int maxOpen) : m_maxOpen(std::max(3, maxOpen)) {}

bool FolderChain::openRoot(int dir, const QByteArray &name, bool followLink)
{
    close();
    Fd fd(followLink ? ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY)
                     : openDirAt(dir, name.constData()));
    NodeStat st;
    if (!fd.isValid() || !statOf(fd.get(), st))
        return false;
    adoptRoot(std::move(fd), st, name);
    return true;
}

void FolderChain::adoptRoot(Fd folder, const NodeStat &st, const QByteArray &name)
{
    close();
    if (m_links.empty())
        m_links.emplace_back();
    Link &root = m_links.front();
    root.fd = std::move(folder);
    root.st = st;
    root.hasSt = true;
    root.name.assign(name.constData(), size_t(name.size()));
    m_depth = 0;
    m_open = 1;
}

void FolderChain::close()
{
    for (int i = 0; i <= m_depth; ++i)
        m_links[size_t(i)].fd.reset();
    m_depth = -1;
    m_open = 0;
    m_firstOpen = 1;
}

Fd FolderChain::openSubfolder(const char *name)
{
    const int parent = fd();
    if (parent < 0) {
        errno = isOpen() ? ESTALE : EBADF;
        return Fd();
    }
    for (;;) {
        Fd child(openDirAt(parent, name));
        if (child.isValid() || (errno != EMFILE && errno != ENFILE) || m_firstOpen >= m_depth)
            return child;
        // One fewer from now on, and a spare left for climbing back.
        m_maxOpen = std::max(3, m_open);
        closeShallowest();
    }
}

bool FolderChain::enter(const char *name)
{
    Fd child(openSubfolder(name));
    NodeStat st;
    if (!child.isValid() || !statOf(child.get(), st))
        return false;
    enterOpened(name, std::move(child), st);
    return true;
}

void FolderChain::enterOpened(const char *name, Fd folder, const NodeStat &st)
{
    enterOpened(name, std::move(folder));
    Link &link = m_links[size_t(m_depth)];
    link.st = st;
    link.hasSt = true;
}

void FolderChain::enterOpened(const char *name, Fd folder)
{
    if (m_links.size() == size_t(m_depth) + 1)
        m_links.emplace_back();
    Link &link = m_links[size_t(++m_depth)];
    link.fd = std::move(folder);
    link.hasSt = false;
    link.name.assign(name);
    ++m_open;
    while (m_open > m_maxOpen - 1)
        closeShallowest();
}

// A closed link is known by its status alone: it is read before the descriptor goes.
void FolderChain::closeShallowest()
{
    Link &link = m_links[size_t(m_firstOpen++)];
    statusOf(link);
    link.fd.reset();
    --m_open;
}

const NodeStat &FolderChain::statusOf(const Link &link)
{
    if (!link.hasSt) {
        link.hasSt = true;
        if (!statOf(link.fd.get(), link.st))
            link.st = NodeStat();
    }
    return link.st;
}

bool FolderChain::leave()
{
    if (m_depth <= 0) {
        errno = isOpen() ? EINVAL : EBADF;
        return false;
    }
    Link &child = m_links[size_t(m_depth)];
    Link &parent = m_links[size_t(m_depth - 1)];
    bool reached = parent.fd.isValid();
    if (!reached) {
        reached = child.fd.isValid() && reopenThroughChild(parent, child);
        if (child.fd.isValid()) {
            child.fd.reset();
            --m_open;
        }
        if (!reached)
            reached = reopenFromAncestor(m_depth - 1);
        if (reached)
            ++m_open;
    } else if (child.fd.isValid()) {
        child.fd.reset();
        --m_open;
    }
    --m_depth;
    m_firstOpen = reached ? std::min(m_firstOpen, std::max(1, m_depth)) : m_depth + 1;
    if (!reached)
        errno = ESTALE;
    return reached;
}

bool FolderChain::reopenThroughChild(Link &parent, const Link &child)
{
    Fd fd(openDirAt(child.fd.get(), ".."));
    NodeStat st;
    if (!fd.isValid() || !statOf(fd.get(), st) || !st.sameNode(statusOf(parent)))
        return false;
    parent.fd = std::move(fd);
    return true;
}

// The folder at 'index' was moved away from its child: it is sought again by its names from
// the deepest folder still open above it, each step checked by device and inode, so that only
// a folder still in its place in the tree is walked on.
bool FolderChain::reopenFromAncestor(int index)
{
    Fd fd(reachByNames(index));
    if (!fd.isValid())
        return false;
    m_links[size_t(index)].fd = std::move(fd);
    return true;
}

// A new descriptor on the closed folder at 'index', opened by its names from the deepest
// open folder above it; invalid (ESTALE) when a step is gone or is another folder.
Fd FolderChain::reachByNames(int index) const
{
    int from = index - 1;
    while (from > 0 && !m_links[size_t(from)].fd.isValid())
        --from;
    if (from < 0 || !m_links[size_t(from)].fd.isValid()) {
        errno = ESTALE;
        return Fd();
    }
    Fd at;
    for (int i = from + 1; i <= index; ++i) {
        const Link &link = m_links[size_t(i)];
        Fd next(openDirAt(i == from + 1 ? m_links[size_t(from)].fd.get() : at.get(), link.name.c_str()));
        NodeStat st;
        if (!next.isValid() || !statOf(next.get(), st) || !st.sameNode(link.st)) {
            errno = ESTALE;
            return Fd();
        }
        at = std::move(next);
    }
    return at;
}

Fd FolderChain::openSubfolderOf(int depth, const char *name) const
{
    if (!isOpen() || depth < 0 || depth > m_depth) {
        errno = EINVAL;
        return Fd();
    }
    const Link &link = m_links[size_t(depth)];
    if (link.fd.isValid())
        return Fd(openDirAt(link.fd.get(), name));
    const Fd reached(reachByNames(depth));
    return reached.isValid() ? Fd(openDirAt(reached.get(), name)) : Fd();
}

QByteArray FolderChain::path() const
{
    QByteArray joined;
    for (int i = 0; i <= m_depth; ++i) {
        const std::string &name = m_links[size_t(i)].name;
        if (i > 0 && !joined.isEmpty() && !joined.endsWith('/'))
            joined.append('/');
        joined.append(name.data(), qsizetype(name.size()));
    }
    return joined;
}

void FolderChain::showRootAs(const QByteArray &shownPath)
{
    if (isOpen())
        m_links.front().name.assign(shownPath.constData(), size_t(shownPath.size()));
}

bool FolderChain::repeatsAncestor() const
{
    if (!isOpen())
        return false;
    const NodeStat &self = current();
    for (int i = 0; i < m_depth; ++i) {
        if (statusOf(m_links[size_t(i)]).sameNode(self))
            return true;
    }
    return false;
}

int chainBudget(int walkers, int most)
{
    // Left to the rest of the process: its own files, sockets, and the folders it has open
    // beside the walks.
    constexpr rlim_t kReserve = 32;
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::max(3, most);
    const rlim_t spare = limit.rlim_cur > kReserve ? limit.rlim_cur - kReserve : 0;
    const rlim_t share = spare / rlim_t(std::max(1, walkers));
    return int(std::clamp<rlim_t>(share, 3, rlim_t(std::max(3, most))));
}

bool isMountRootIn(const FolderChain &chain, const char *name)
{
    if (chain.fd() < 0) {
        errno = chain.isOpen() ? ESTALE : EBADF;
        return false;
    }
    return isMountRootAt(chain.fd(), name, chain.current().device);
}

} // namespace rv::platform

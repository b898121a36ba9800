#pragma once
// Fixtures for the deep-tree walks: a chain of folders deeper than the descriptor limit, a
// lowered descriptor limit, and mounts that go away with the test even when it fails.
#include "FileStatus.h"

#include <QByteArray>
#include <QList>
#include <QtTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace deeptree {

using rv::platform::Fd;
using rv::platform::NodeStat;

inline QByteArray levelName(int level)
{
    return "d" + QByteArray::number(level);
}

// Creates d1/d2/.../d'levels' in 'top', with a file "f" at every level ('top' included), one
// descriptor at a time, and returns each level's status (index 0: 'top' itself). Empty on
// failure.
inline QList<NodeStat> makeChain(int top, int levels)
{
    QList<NodeStat> stats;
    Fd at(::fcntl(top, F_DUPFD_CLOEXEC, 0));
    for (int level = 0; at.isValid(); ++level) {
        NodeStat st;
        const int f = ::openat(at.get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (f < 0 || !rv::platform::statOf(at.get(), st))
            return {};
        ::close(f);
        stats.append(st);
        if (level == levels)
            return stats;
        const QByteArray name = levelName(level + 1);
        if (::mkdirat(at.get(), name.constData(), 0755) != 0)
            return {};
        at.reset(rv::platform::openDirAt(at.get(), name.constData()));
    }
    return {};
}

inline void touchAt(int dir, const char *name)
{
    const int f = ::openat(dir, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY2(f >= 0, name);
    ::close(f);
}

// Lowers the soft limit on open descriptors for the life of the object.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        m_ok = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool ok() const { return m_ok; }

private:
    struct rlimit m_saved {};
    bool m_ok = false;
};

// A tmpfs or a bind mount at 'target', detached when the object goes.
class Mount
{
public:
    static Mount tmpfs(const QByteArray &target)
    {
        return Mount(target, ::mount("tmpfs", target.constData(), "tmpfs", 0, "size=1m") == 0);
    }
    static Mount bind(const QByteArray &source, const QByteArray &target)
    {
        return Mount(target, ::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) == 0);
    }
    Mount(Mount &&other) noexcept : m_target(other.m_target), m_ok(other.m_ok) { other.m_ok = false; }
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;
    ~Mount()
    {
        if (m_ok)
            ::umount2(m_target.constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }

private:
    Mount(const QByteArray &target, bool ok) : m_target(target), m_ok(ok) {}
    QByteArray m_target;
    bool m_ok;
};

} // namespace deeptree

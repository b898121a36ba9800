#pragma once
// A folder tree with other volumes mounted inside it, for the engines that change or delete
// what they walk (shredding, purging): whatever is mounted in the tree must come out as it
// went in. Needs root. Every mount below the base folder is undone by the destructor, found
// in the mount table rather than by its path, so a mount point that an engine under test
// moved is still unmounted, also when the test fails.
//
//   <base>/tree/own.txt, tree/sub/own2.txt      the tree's own files
//   <base>/tree/sub/volume/                     a tmpfs holding inside.txt
//   <base>/tree/bound/                          a bind mount of <base>/outside/ (kept.txt)
//   <base>/tree/bound-file                      a bind mount of the file <base>/outside.txt
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>

namespace rvtest {

class MountedTree
{
public:
    explicit MountedTree(const QString &base) : m_base(QDir(base).absolutePath())
    {
        write("outside/kept.txt", "kept outside");
        write("outside.txt", "a file outside");
        write("tree/own.txt", "own");
        write("tree/sub/own2.txt", "own too");
        QDir().mkpath(m_base + "/tree/sub/volume");
        QDir().mkpath(m_base + "/tree/bound");
        write("tree/bound-file", "hidden by the mount");
        m_ready = mount({"-t", "tmpfs", "-o", "size=1m", "rvmounted", path("tree/sub/volume")})
                  && write("tree/sub/volume/inside.txt", "on another volume")
                  && mount({"--bind", path("outside"), path("tree/bound")})
                  && mount({"--bind", path("outside.txt"), path("tree/bound-file")});
    }
    ~MountedTree() { unmountAll(); }
    MountedTree(const MountedTree &) = delete;
    MountedTree &operator=(const MountedTree &) = delete;

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    QString root() const { return path("tree"); }
    // The mount points, as full paths, in the order they were made.
    QStringList mountPoints() const
    {
        return {path("tree/sub/volume"), path("tree/bound"), path("tree/bound-file")};
    }
    // The tree's own files (none of them on a mounted volume).
    QStringList ownFiles() const { return {path("tree/own.txt"), path("tree/sub/own2.txt")}; }

    // True when every mount is still where it was and every file reached through one still
    // holds what it held; else false with the first difference in 'why'.
    bool mountsUntouched(QString *why) const
    {
        const QList<QPair<QString, QByteArray>> expected = {
            {"tree/sub/volume/inside.txt", "on another volume"},
            {"tree/bound/kept.txt", "kept outside"},
            {"tree/bound-file", "a file outside"},
            {"outside/kept.txt", "kept outside"},
            {"outside.txt", "a file outside"}};
        const QStringList mounted = mountedBelowBase();
        for (const QString &point : mountPoints()) {
            if (!mounted.contains(point))
                return fail(why, point + " is no longer mounted there");
        }
        for (const auto &[name, content] : expected) {
            QFile f(path(name));
            if (!f.open(QIODevice::ReadOnly) || f.readAll() != content)
                return fail(why, name + " changed or is gone");
        }
        return true;
    }

private:
    QString path(const QString &name) const { return m_base + '/' + name; }

    bool write(const QString &name, const QByteArray &content)
    {
        QDir().mkpath(path(name).section('/', 0, -2));
        QFile f(path(name));
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }

    bool mount(const QStringList &args)
    {
        if (QProcess::execute("mount", args) == 0)
            return true;
        m_error = "mount " + args.join(' ') + " failed";
        return false;
    }

    static bool fail(QString *why, const QString &text)
    {
        if (why)
            *why = text;
        return false;
    }

    // Mount points at or below the base folder, from the mount table (its octal escapes
    // undone), deepest first.
    QStringList mountedBelowBase() const
    {
        QFile table("/proc/self/mountinfo");
        QStringList points;
        if (!table.open(QIODevice::ReadOnly))
            return points;
        for (const QByteArray &line : table.readAll().split('\n')) {
            QByteArray field = line.split(' ').value(4);
            for (int i = field.indexOf('\\'); i >= 0 && i + 3 < field.size(); i = field.indexOf('\\', i + 1))
                field.replace(i, 4, QByteArray(1, char(field.mid(i + 1, 3).toInt(nullptr, 8))));
            const QString point = QFile::decodeName(field);
            if (point.startsWith(m_base + '/'))
                points << point;
        }
        std::sort(points.begin(), points.end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return points;
    }

    void unmountAll() const
    {
        for (int round = 0; round < 3; ++round) {
            const QStringList points = mountedBelowBase();
            if (points.isEmpty())
                return;
            for (const QString &point : points) {
                if (QProcess::execute("umount", {point}) != 0)
                    QProcess::execute("umount", {"-l", point});
            }
        }
    }

    QString m_base;
    QString m_error;
    bool m_ready = false;
};

} // namespace rvtest

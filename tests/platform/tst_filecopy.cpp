// Copying content and attributes between open folders: every copy path gives every byte,
// times survive to the nanosecond (far dates included), links are never followed.
#include "DirReader.h"
#include "FileCopy.h"
#include "TestEnv.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace rv::platform;

namespace {

// Byte i is (i*131 + i/4099) & 0xff, so the sequence shifts every 4099 bytes and a block copied to
// the wrong offset shows up. For example, i=1 gives 131, and i=4099 gives (536969+1) & 0xff = 138.
QByteArray pattern(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 131 + i / 4099) & 0xff);
    return data;
}

QByteArray readAll(int dir, const char *name)
{
    // A file that cannot be opened, or a read error, ends the loop with what was read so far, so
    // the comparison fails rather than the helper.
    Fd fd(::openat(dir, name, O_RDONLY | O_CLOEXEC));
    QByteArray data;
    char buffer[65536];
    for (ssize_t n; fd.isValid() && (n = ::read(fd.get(), buffer, sizeof buffer)) > 0;)
        data.append(buffer, n);
    return data;
}

void writeFile(int dir, const char *name, const QByteArray &data)
{
    Fd fd(::openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    QVERIFY(fd.isValid());
    // writeAll is expected to return 0 once every byte is written.
    QCOMPARE(writeAll(fd.get(), data.constData(), data.size()), 0);
}

// Copies 'in' into a new 'name' of 'dir' through the copier, 'block' bytes at a time.
qint64 copyInto(ContentCopier &copier, int in, std::uint64_t device, int dir, const char *name,
                qint64 block)
{
    Fd out(createFileAt(dir, name));
    if (!out.isValid())
        return -1;
    // start() runs before each file; the pipe test relies on it to drop the choice made for the
    // previous file.
    copier.start(device);
    qint64 total = 0;
    // next() gives the bytes it copied, 0 at the end, or a negative value on error. The total sums
    // only the positive steps, so an empty source returns 0 from the first call.
    for (qint64 n; (n = copier.next(in, out.get(), block)) != 0; total += n) {
        if (n < 0)
            return -1;
    }
    return total;
}

} // namespace

class tst_FileCopy : public QObject
{
    Q_OBJECT
private slots:
    void copiesEveryByte_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("block");
        QTest::newRow("empty") << qint64(0) << qint64(1 << 20);
        QTest::newRow("one block") << qint64(70000) << qint64(1 << 20);
        // 3145745 bytes in 65537-byte blocks gives 47 full blocks and a short last one of 65506
        // bytes.
        QTest::newRow("many uneven blocks") << qint64(3 * 1024 * 1024 + 17) << qint64(65537);
    }
    void copiesEveryByte()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, block);
        QTemporaryDir tmp;
        Fd dir(openDir(nativePath(tmp.path())));
        const QByteArray data = pattern(size);
        writeFile(dir.get(), "src", data);
        Fd in(openFileForCopy(dir.get(), "src"));
        NodeStat st;
        QVERIFY(statOf(in.get(), st));
        ContentCopier copier;
        // The target device is the source's own, since both files sit in the same temporary
        // folder.
        copier.setTargetDevice(st.device);
        QCOMPARE(copyInto(copier, in.get(), st.device, dir.get(), "dst", block), size);
        QVERIFY(readAll(dir.get(), "dst") == data);
    }

    // A pipe refuses copy_file_range (and, on older kernels, sendfile): the copier must fall
    // back before the first byte and still deliver everything; the next file starts afresh.
    void pipeFallsBackToReadAndWrite()
    {
        QTemporaryDir tmp;
        Fd dir(openDir(nativePath(tmp.path())));
        int fds[2];
        QVERIFY(::pipe2(fds, O_CLOEXEC) == 0);
        Fd readEnd(fds[0]);
        {
            // The write end closes at the end of this block. After the 14 bytes the pipe then
            // reads as end of file, instead of waiting for a writer that never comes.
            Fd writeEnd(fds[1]);
            QCOMPARE(writeAll(writeEnd.get(), "through a pipe", 14), 0);
        }
        NodeStat pipeSt;
        QVERIFY(statOf(readEnd.get(), pipeSt));
        ContentCopier copier;
        QCOMPARE(copyInto(copier, readEnd.get(), pipeSt.device, dir.get(), "fromPipe", 1 << 20),
                 qint64(14));
        QCOMPARE(readAll(dir.get(), "fromPipe"), QByteArray("through a pipe"));

        // The same copier now gets a regular file, which shows the fallback chosen for the pipe
        // does not stay.
        writeFile(dir.get(), "src", pattern(5000));
        Fd in(openFileForCopy(dir.get(), "src"));
        NodeStat st;
        QVERIFY(statOf(in.get(), st));
        QCOMPARE(copyInto(copier, in.get(), st.device, dir.get(), "fromFile", 1 << 20),
                 qint64(5000));
        QVERIFY(readAll(dir.get(), "fromFile") == pattern(5000));
    }

    void kindsAreTold()
    {
        QTemporaryDir tmp;
        const QByteArray root = nativePath(tmp.path());
        Fd dir(openDir(root));
        writeFile(dir.get(), "file", "x");
        QVERIFY(::mkdirat(dir.get(), "folder", 0755) == 0);
        QVERIFY(makeLinkAt("file", dir.get(), "link"));
        QVERIFY(::mkfifoat(dir.get(), "fifo", 0644) == 0);
        const QByteArray socketPath = root + "/sock";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The temporary path may not fit in sun_path together with its terminating zero; bind()
        // creates the socket node at that path.
        QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
        qstrcpy(address.sun_path, socketPath.constData());
        Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        QVERIFY(::bind(sock.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);

        // A fifo counts as Other, while a socket has a kind of its own.
        const std::pair<const char *, NodeKind> expected[] = {
            {"file", NodeKind::File}, {"folder", NodeKind::Folder}, {"link", NodeKind::Link},
            {"fifo", NodeKind::Other}, {"sock", NodeKind::Socket}};
        for (const auto &[name, kind] : expected) {
            NodeStat st;
            QVERIFY2(statAt(dir.get(), name, st), name);
            QVERIFY2(st.kind == kind, name);
        }
        NodeStat followed;
        // statFollow resolves the link, so it reports the file that statAt showed as a Link.
        QVERIFY(statFollow(root + "/link", followed));
        QVERIFY(followed.isFile());
        NodeStat missing;
        QVERIFY(!statAt(dir.get(), "nothing", missing));
        QCOMPARE(errno, ENOENT);
    }

    // Times far beyond 2262 do not fit in 64-bit nanoseconds; they must come through as the
    // filesystem holds them, on a file and on a link itself.
    void attributesKeepExactTimes()
    {
        QTemporaryDir tmp;
        Fd dir(openDir(nativePath(tmp.path())));
        writeFile(dir.get(), "src", "abc");
        QVERIFY(::fchmodat(dir.get(), "src", 0640, 0) == 0);
        // Index 0 is the access time and index 1 the modification time. 13569465600 seconds is
        // more than the roughly 9223372036 seconds that signed 64-bit nanoseconds can hold.
        const struct timespec far[2] = {{13569465600, 123456789}, {13569465601, 987654321}};
        QVERIFY(::utimensat(dir.get(), "src", far, 0) == 0);
        NodeStat src;
        QVERIFY(statAt(dir.get(), "src", src));
        // A filesystem that clamps the date stores another value, so the check on exact times
        // would mean nothing there.
        if (src.mtimeSec != far[1].tv_sec)
            QSKIP("this filesystem does not keep dates after 2262");

        {
            // The descriptor closes when the block ends, before dst is read back.
            Fd out(createFileAt(dir.get(), "dst"));
            QCOMPARE(copyAttributes(out.get(), src), 0);
        }
        NodeStat dst;
        QVERIFY(statAt(dir.get(), "dst", dst));
        QCOMPARE(dst.mode, src.mode);
        QCOMPARE(dst.mtimeSec, src.mtimeSec);
        QCOMPARE(dst.mtimeNsec, src.mtimeNsec);
        QCOMPARE(dst.atimeSec, src.atimeSec);
        QCOMPARE(dst.atimeNsec, src.atimeNsec);

        // A link gets the times on itself; the file it points to keeps its own mode and times.
        writeFile(dir.get(), "target", "t");
        QVERIFY(::fchmodat(dir.get(), "target", 0600, 0) == 0);
        NodeStat before;
        QVERIFY(statAt(dir.get(), "target", before));
        QVERIFY(makeLinkAt("target", dir.get(), "link"));
        NodeStat asLink = src;
        asLink.kind = NodeKind::Link;
        // 0120777 is the link type bits with 0777, as lstat reports for a link. The target's mode
        // 0600 and its times are then checked unchanged, which shows nothing was applied through
        // the link.
        asLink.mode = 0120777;
        QCOMPARE(copyAttributesAt(dir.get(), "link", asLink), 0);
        NodeStat link, after;
        QVERIFY(statAt(dir.get(), "link", link));
        QVERIFY(statAt(dir.get(), "target", after));
        QCOMPARE(link.mtimeSec, src.mtimeSec);
        QCOMPARE(link.mtimeNsec, src.mtimeNsec);
        QCOMPARE(after.mode, before.mode);
        QCOMPARE(after.mtimeSec, before.mtimeSec);
    }

    void linksAndNodesAreMadeAnew_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("relative") << QByteArray("../a/b");
        QTest::newRow("bytes not UTF-8") << QByteArray("caf\xe9/x\xff");
        // 3000 'q' bytes name nothing, so the link dangles and its target is longer than any small
        // first guess.
        QTest::newRow("dangling, long") << QByteArray(3000, 'q');
    }
    void linksAndNodesAreMadeAnew()
    {
        QFETCH(QByteArray, target);
        QTemporaryDir tmp;
        Fd dir(openDir(nativePath(tmp.path())));
        QVERIFY(makeLinkAt(target, dir.get(), "link"));
        NodeStat st;
        QVERIFY(statAt(dir.get(), "link", st));
        // With hint 0, readLinkAt must still return the whole target.
        for (const qint64 hint : {st.size, qint64(0)}) {   // some filesystems give no size
            QByteArray read;
            QVERIFY(readLinkAt(dir.get(), "link", hint, read));
            QCOMPARE(read, target);
        }
        // An existing name is not replaced: the call fails and leaves EEXIST.
        QVERIFY(!makeLinkAt(target, dir.get(), "link"));
        QCOMPARE(errno, EEXIST);

        QVERIFY(::mkfifoat(dir.get(), "fifo", 0644) == 0);
        NodeStat fifo;
        QVERIFY(statAt(dir.get(), "fifo", fifo));
        QVERIFY(makeNodeAt(dir.get(), "fifo2", fifo));
        NodeStat made;
        QVERIFY(statAt(dir.get(), "fifo2", made));
        QVERIFY(S_ISFIFO(made.mode));
        // The new fifo carries no group or other permission bits.
        QCOMPARE(made.mode & 0077, 0u);   // private until its attributes are copied
    }
};

RV_TEST_MAIN_CORE(tst_FileCopy)
#include "tst_filecopy.moc"

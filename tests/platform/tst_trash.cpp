// The trash: what lands where, what the info file says, and that nothing is ever replaced.
#include "DeepTree.h"
#include "DirReader.h"
#include "RawFile.h"
#include "TestEnv.h"
#include "Trash.h"
#include "UserDirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rv::platform;

namespace {

// Creates or truncates the file with mode 0644 and writes the content, ignoring any write error.
// It returns the path so a call can feed the next one.
QByteArray writeFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, content.constData(), size_t(content.size()));
        ::close(fd);
    }
    return path;
}

// Only the test's own home trash: the trashes at the top of real volumes are not ours to empty.
QList<QByteArray> home()
{
    // Every trash call below gets this one-folder list.
    return {homeTrashFolder()};
}

// lstat reports a symbolic link itself, so a link counts as existing even when its target is gone.
bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

QByteArray readAll(const QByteArray &path)
{
    return rvtest::readRawFile(path);
}

// Dates an entry's info file 'seconds' back, as if it had been trashed that long ago.
bool ageInfo(const QByteArray &fileName, int seconds)
{
    const QByteArray info = joinPath(homeTrashFolder(), "info/" + fileName + ".trashinfo");
    // Sets only the modification time. The access time is left alone through UTIME_OMIT, and the
    // new time is the current second minus 'seconds'.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() - seconds, 0}};
    return ::utimensat(AT_FDCWD, info.constData(), times, 0) == 0;
}

// Whole seconds of the info file's modification time, or -1 when the file is missing.
qint64 infoSecond(const QByteArray &fileName)
{
    struct stat st;
    const QByteArray info = joinPath(homeTrashFolder(), "info/" + fileName + ".trashinfo");
    return ::stat(info.constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) : -1;
}

// A folder of one file of 'bytes' bytes.
QByteArray makeFolder(const QByteArray &path, int bytes)
{
    ::mkdir(path.constData(), 0755);
    writeFile(joinPath(path, "inside"), QByteArray(bytes, 'x'));
    return path;
}

// Lists the home trash afresh on every call and returns the size of the entry with that name, or
// -1 when there is none.
qint64 sizeOf(const QByteArray &fileName)
{
    for (const TrashEntry &e : trashEntries(home()))
        if (e.fileName == fileName)
            return e.size;
    return -1;
}

} // namespace

class tst_Trash : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test. Emptying the trash makes entry counts start at zero, and m_root is
    // the shared temporary folder as native bytes.
    void init()
    {
        emptyTrash(home());
        QVERIFY(m_dir.isValid());
        m_root = nativePath(m_dir.path());
    }

    void movesToHomeTrashWithInfo_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("report.txt");
        QTest::newRow("blank and percent") << QByteArray("a b%c.txt");
        QTest::newRow("not utf-8") << QByteArray("caf\xe9.txt");
    }
    // Rows: a plain name, one whose blank and percent sign must be percent-encoded in the info
    // file, and one with a byte that is not UTF-8.
    void movesToHomeTrashWithInfo()
    {
        QFETCH(QByteArray, name);
        const QByteArray item = writeFile(joinPath(m_root, name), "12345");
        // DeletionDate has whole seconds, so one second of slack on each side keeps the bounds
        // from failing on a second boundary.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QCOMPARE(moveToTrashNative(item), QString());
        QVERIFY(!exists(item));

        const QByteArray trash = homeTrashFolder();
        QVERIFY(trash.startsWith(nativePath(dataHome())));
        QCOMPARE(readAll(joinPath(trash, "files/" + name)), QByteArray("12345"));
        const QList<QByteArray> lines = readAll(joinPath(trash, "info/" + name + ".trashinfo")).split('\n');
        QVERIFY(lines.size() >= 3);
        QCOMPARE(lines[0], QByteArray("[Trash Info]"));
        // The original path is percent-encoded with "/" kept, so ".../a b%c.txt" gives
        // ".../a%20b%25c.txt".
        QCOMPARE(lines[1], "Path=" + item.toPercentEncoding("/"));
        QVERIFY(lines[2].startsWith("DeletionDate="));
        // 13 is the length of "DeletionDate=".
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), Qt::ISODate);
        QVERIFY(when.isValid());
        QVERIFY(when >= before && when <= QDateTime::currentDateTime().addSecs(1));

        const QList<TrashEntry> entries = trashEntries(home());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].originalPath, item);
        QCOMPARE(entries[0].size, qint64(5));
        QVERIFY(entries[0].hasInfo && entries[0].hasContent);
    }

    // The second file with the same name must get its own trash name, so neither content replaces
    // the other. Contents are sorted because the listing order is not fixed.
    void sameNameTwiceKeepsBoth()
    {
        const QByteArray item = joinPath(m_root, "twice.txt");
        writeFile(item, "first");
        QCOMPARE(moveToTrash(QFile::decodeName(item)), QString());
        writeFile(item, "second");
        QCOMPARE(moveToTrash(QFile::decodeName(item)), QString());
        const QList<TrashEntry> entries = trashEntries(home());
        QCOMPARE(entries.size(), 2);
        QByteArrayList contents;
        for (const TrashEntry &e : entries) {
            QCOMPARE(e.originalPath, item);
            contents << readAll(joinPath(e.trashFolder, "files/" + e.fileName));
        }
        std::sort(contents.begin(), contents.end());
        QCOMPARE(contents, (QByteArrayList{"first", "second"}));
    }

    void folderGoesWholeAndLinkIsNotFollowed()
    {
        const QByteArray folder = joinPath(m_root, "folder");
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        writeFile(joinPath(folder, "inside"), QByteArray(10000, 'x'));
        const QByteArray target = writeFile(joinPath(m_root, "target"), "keep");
        const QByteArray link = joinPath(m_root, "link");
        QVERIFY(::symlink(target.constData(), link.constData()) == 0);

        QCOMPARE(moveToTrashNative(folder), QString());
        // Trashing the link moves the link itself; the target's content is read back unchanged
        // just after.
        QCOMPARE(moveToTrashNative(link), QString());
        QCOMPARE(readAll(target), QByteArray("keep"));
        // Backdated by a minute, the folder is settled enough for its size to be cached at the
        // next listing, which the directorysizes check below relies on.
        QVERIFY(ageInfo("folder", 60));

        const QList<TrashEntry> entries = trashEntries(home());
        QCOMPARE(entries.size(), 2);
        for (const TrashEntry &e : entries) {
            if (e.originalPath == folder) {
                QVERIFY(e.isFolder);
                // The size is measured in allocated blocks, so it is at least the 10000 bytes of
                // the inner file.
                QVERIFY(e.size >= 10000);   // space used on disk, folder blocks included
            } else {
                QCOMPARE(e.originalPath, link);
                QVERIFY(!e.isFolder);
            }
        }
        // The folder's measured size is cached for the next listing.
        QVERIFY(readAll(joinPath(homeTrashFolder(), "directorysizes")).endsWith(" folder\n"));
        // The trash total is the sum of the listed entries' sizes.
        QCOMPARE(trashSize(home()), entries[0].size + entries[1].size);

        QCOMPARE(emptyTrash(home()), QStringList());
        QVERIFY(trashEntries(home()).isEmpty());
        // Emptying the trash deletes the link but never follows it to its target.
        QCOMPARE(readAll(target), QByteArray("keep"));
    }

    void sizeLinesFollowTheEntries()
    {
        // Lines of folders that left the trash go at the next listing, even when nothing is
        // measured in it.
        QCOMPARE(moveToTrashNative(makeFolder(joinPath(m_root, "stays here"), 100)), QString());
        QCOMPARE(moveToTrashNative(makeFolder(joinPath(m_root, "leaves"), 100)), QString());
        QVERIFY(ageInfo("stays here", 60) && ageInfo("leaves", 60));
        trashEntries(home());
        const QByteArray cacheFile = joinPath(homeTrashFolder(), "directorysizes");
        // Listing both backdated folders measures them, writing one cache line each.
        QCOMPARE(readAll(cacheFile).count('\n'), 2);
        for (const TrashEntry &e : trashEntries(home()))
            if (e.fileName == "leaves")
                QCOMPARE(removeTrashEntry(e), QString());
        // After one folder is removed, the next listing drops its line, even though it has no new
        // folder to measure.
        trashEntries(home());
        const QByteArray lines = readAll(cacheFile);
        QCOMPARE(lines.count('\n'), 1);
        QVERIFY2(lines.endsWith(" stays%20here\n"), lines.constData());   // names are percent-encoded
    }

    void newFolderUnderAnOldNameIsMeasured()
    {
        // A folder trashed, listed, removed and another trashed under the same name, all in
        // one second: the second one's info file has the first one's mtime, and must still not
        // take its size. Started just after a second begins; tried again on a slow machine.
        qint64 small = -1;
        bool oneSecond = false;
        for (int attempt = 0; attempt < 5 && !oneSecond; ++attempt) {
            emptyTrash(home());
            const qint64 start = QDateTime::currentSecsSinceEpoch();
            // Waits for the next second to begin, so the steps below have almost a full second to
            // finish within one second.
            QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() != start, 2000);
            QCOMPARE(moveToTrashNative(makeFolder(joinPath(m_root, "d"), 100)), QString());
            small = sizeOf("d");
            const qint64 first = infoSecond("d");
            for (const TrashEntry &e : trashEntries(home()))
                QCOMPARE(removeTrashEntry(e), QString());
            // 3 << 20 is 3145728 bytes, far above the first folder's 100, so a size taken from the
            // first folder cannot pass.
            QCOMPARE(moveToTrashNative(makeFolder(joinPath(m_root, "d"), 3 << 20)), QString());
            // The check is meaningful only when both info files carry the same second; otherwise
            // the loop tries again, up to five times.
            oneSecond = infoSecond("d") == first;
        }
        if (!oneSecond)
            QSKIP("the two folders were never trashed within one second");
        QVERIFY(small < 3 << 20);
        QVERIFY2(sizeOf("d") >= 3 << 20, QByteArray::number(sizeOf("d")).constData());
        // After backdating, the first listing measures and caches the size, and the second reads
        // it from the cache; both must stay right.
        QVERIFY(ageInfo("d", 60));   // once settled, the size is cached and still right
        QVERIFY(sizeOf("d") >= 3 << 20);
        QVERIFY(sizeOf("d") >= 3 << 20);
    }

    void emptyTrashRemovesReadOnlyFolders()
    {
        const QByteArray folder = joinPath(m_root, "locked");
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        writeFile(joinPath(folder, "f"), "x");
        // Mode 0500 removes write permission from the folder, yet emptyTrash must still remove the
        // folder and its file.
        QVERIFY(::chmod(folder.constData(), 0500) == 0);
        QCOMPARE(moveToTrashNative(folder), QString());
        QCOMPARE(emptyTrash(home()), QStringList());
        QVERIFY(!exists(joinPath(homeTrashFolder(), "files/locked")));
        QVERIFY(!exists(joinPath(homeTrashFolder(), "info/locked.trashinfo")));
    }

    // Deeper than the descriptor limit allows one descriptor per level.
    void emptyTrashRemovesADeepTree()
    {
        const QByteArray folder = joinPath(m_root, "deep");
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        // Builds 1500 nested levels inside the folder; the call's result must have 1501 elements.
        QCOMPARE(deeptree::makeChain(Fd(openDir(folder)).get(), 1500).size(), 1501);
        QCOMPARE(moveToTrashNative(folder), QString());
        // The limit stays in force while this object is in scope, which covers the emptyTrash call
        // below.
        deeptree::DescriptorLimit limit(256);
        QVERIFY(limit.ok());
        QCOMPARE(emptyTrash(home()), QStringList());
        QVERIFY(!exists(joinPath(homeTrashFolder(), "files/deep")));
        QVERIFY(trashEntries(home()).isEmpty());
    }

    // A filesystem mounted inside a trashed folder is not emptied: the entry stays, with an
    // error naming the mount, and everything else of it goes.
    void emptyTrashLeavesAMountAlone()
    {
        // The test mounts a filesystem, which needs root, so other users skip it.
        if (::geteuid() != 0)
            QSKIP("mounting needs root");
        const QByteArray folder = joinPath(m_root, "holder");
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        QVERIFY(::mkdir(joinPath(folder, "mnt").constData(), 0755) == 0);
        writeFile(joinPath(folder, "plain"), "x");
        QCOMPARE(moveToTrashNative(folder), QString());
        const QByteArray trashed = joinPath(homeTrashFolder(), "files/holder");
        // The tmpfs is mounted on the trashed copy of the folder, after the move, so emptyTrash
        // meets it inside the home trash.
        deeptree::Mount mount = deeptree::Mount::tmpfs(joinPath(trashed, "mnt"));
        QVERIFY(mount.ok());
        writeFile(joinPath(trashed, "mnt/kept"), "k");

        const QStringList errors = emptyTrash(home());
        QCOMPARE(errors.size(), 1);
        // The only error names the mount point and gives the text for EBUSY.
        QCOMPARE(errors[0], QStringLiteral("Impossible de supprimer «\u00a0%1\u00a0»\u00a0: %2")
                                .arg(displayName(joinPath(trashed, "mnt")), errorText(EBUSY)));
        // The mounted filesystem's file is kept, the plain file beside it is removed, and the
        // entry stays listed.
        QCOMPARE(readAll(joinPath(trashed, "mnt/kept")), QByteArray("k"));
        QVERIFY(!exists(joinPath(trashed, "plain")));
        QCOMPARE(trashEntries(home()).size(), 1);
    }

    void errorsNameThePath_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("missing") << QByteArray("missing-file");
        // Rows: a missing file in the test folder, and the root folder, given as an absolute path.
        QTest::newRow("root") << QByteArray("/");
    }
    void errorsNameThePath()
    {
        QFETCH(QByteArray, path);
        const QByteArray full = path.startsWith('/') ? path : joinPath(m_root, path);
        const QString error = moveToTrashNative(full);
        QVERIFY(!error.isEmpty());
        // The error text must name the full path given, decoded from its native bytes.
        QVERIFY2(error.contains(QFile::decodeName(full)), qPrintable(error));
        QVERIFY(trashEntries(home()).isEmpty());
    }

    void orphanContentIsListedAsSuch()
    {
        const QByteArray item = writeFile(joinPath(m_root, "orphan"), "abc");
        QCOMPARE(moveToTrashNative(item), QString());
        // Deleting the info file leaves content in the trash with nothing describing it.
        QVERIFY(::unlink(joinPath(homeTrashFolder(), "info/orphan.trashinfo").constData()) == 0);
        const QList<TrashEntry> entries = trashEntries(home());
        QCOMPARE(entries.size(), 1);
        QVERIFY(!entries[0].hasInfo);
        // With no info there is no original path, but the size still comes from the content, three
        // bytes.
        QVERIFY(entries[0].originalPath.isEmpty());
        QCOMPARE(entries[0].size, qint64(3));
    }

private:
    // Created once with the test object, so every test uses the same folder, while init empties
    // the trash between tests.
    QTemporaryDir m_dir;
    QByteArray m_root;
};

RV_TEST_MAIN_CORE(tst_Trash)
#include "tst_trash.moc"

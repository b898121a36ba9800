// FolderSize on small trees: what counts, what is never followed, what reads as 0.
#include "DirReader.h"
#include "FolderSize.h"
#include "FolderSizeJob.h"
#include "PoolBlocker.h"
#include "Formatting.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rv::platform;

namespace {

// "d/b:7" = file d/b of 7 bytes; "d/" = folder d; "l->target" = symbolic link l.
void makeTree(const QByteArray &root, const QByteArrayList &entries)
{
    // Each entry is handled in list order, and a folder must come before anything inside it
    // because mkdir creates one level only.
    for (const QByteArray &item : entries) {
        const int arrow = item.indexOf("->");
        // Links are recognised before the folder and file forms, so a target such as "." or "../b"
        // is never read as a folder or a size.
        if (arrow > 0) {
            QVERIFY(::symlink(item.mid(arrow + 2).constData(), joinPath(root, item.left(arrow)).constData()) == 0);
            continue;
        }
        if (item.endsWith('/')) {
            QVERIFY(::mkdir(joinPath(root, item.chopped(1)).constData(), 0755) == 0);
            continue;
        }
        // lastIndexOf takes the final colon, so only the text after it is read as the size.
        const int colon = item.lastIndexOf(':');
        const int fd = ::open(joinPath(root, item.left(colon)).constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        // ftruncate sets the length without writing data, so only the byte size matters to these
        // tests.
        QVERIFY(::ftruncate(fd, item.mid(colon + 1).toLongLong()) == 0);
        ::close(fd);
    }
}

} // namespace

class tst_FolderSize : public QObject
{
    Q_OBJECT
private slots:
    void kernelMountsAreNotEntered()
    {
        // /proc below a measured folder would add /proc/kcore, the size of the address space.
        if (geteuid() != 0)
            QSKIP("mounting a proc filesystem needs root");
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        makeTree(root, {"proc/", "data/", "data/f:300"});
        if (::mount("proc", (root + "/proc").constData(), "proc", 0, nullptr) != 0)
            QSKIP("this machine refuses to mount proc");
        const qint64 size = FolderSize(dir.path());
        ::umount2((root + "/proc").constData(), MNT_DETACH);
        QCOMPARE(size, qint64(300));
    }

    void sums_data()
    {
        QTest::addColumn<QByteArrayList>("tree");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("empty folder") << QByteArrayList{} << qint64(0);
        QTest::newRow("only hidden files") << QByteArrayList{".a:5", ".b:7"} << qint64(12);
        QTest::newRow("dot-folder is descended")
            << QByteArrayList{".cache/", ".cache/x:100", "f:1"} << qint64(101);
        // Folders add nothing, only files do: 5 + 7 + 1 = 13.
        QTest::newRow("nested") << QByteArrayList{"a:5", "d/", "d/b:7", "d/e/", "d/e/c:1"} << qint64(13);
        QTest::newRow("name not utf-8") << QByteArrayList{"caf\xe9/", "caf\xe9/\xff:42"} << qint64(42);
        // Links count by their own size (the length of the text they hold), never their target.
        QTest::newRow("link loop to the folder") << QByteArrayList{"f:10", "loop->."} << qint64(11);
        // "/usr" is 4 bytes, which is all that counts however large the tree behind it.
        QTest::newRow("link to a large tree") << QByteArrayList{"out->/usr"} << qint64(4);
        QTest::newRow("link loop between folders")
            << QByteArrayList{"a/", "b/", "a/tob->../b", "b/toa->../a"} << qint64(8);
    }
    void sums()
    {
        QFETCH(QByteArrayList, tree);
        QFETCH(qint64, bytes);
        QTemporaryDir dir;
        makeTree(nativePath(dir.path()), tree);
        QCOMPARE(FolderSize(dir.path(), true), bytes);
    }

    void notRecursiveCountsOwnEntriesOnly()
    {
        QTemporaryDir dir;
        makeTree(nativePath(dir.path()), {"a:5", "d/", "d/b:7"});
        // Only "a" counts. The folder d adds nothing, and its file b is not reached when recursion
        // is off.
        QCOMPARE(FolderSize(dir.path(), false), qint64(5));
    }

    void pathForms_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("trailing blanks trimmed") << QStringLiteral("  \t") << qint64(3);
        QTest::newRow("trailing slash") << QStringLiteral("/") << qint64(3);
        QTest::newRow("slash then blank") << QStringLiteral("/ ") << qint64(3);
    }
    void pathForms()
    {
        QFETCH(QString, suffix);
        QFETCH(qint64, bytes);
        QTemporaryDir dir;
        makeTree(nativePath(dir.path()), {"f:3"});
        QCOMPARE(FolderSize(dir.path() + suffix), bytes);
        // An empty path and a missing folder both read as 0 and not as an error.
        QCOMPARE(FolderSize(QString()), qint64(0));
        QCOMPARE(FolderSize(dir.path() + QStringLiteral("/missing")), qint64(0));
    }

    // Permissions do not stop root: the unreadable folder is measured by a child process
    // that gave up its privileges.
    void unreadableFolderCountsZero()
    {
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        makeTree(root, {"ok:4", "locked/", "locked/secret:1000", "after/", "after/z:6"});
        // Opens the temporary folder to other users so the unprivileged child can reach it.
        QVERIFY(::chmod(root.constData(), 0755) == 0);
        QVERIFY(::chmod(joinPath(root, "locked").constData(), 0) == 0);
        qint64 measured = -1;
        if (::geteuid() != 0) {
            measured = FolderSize(dir.path());
        } else {
            int pipeFds[2];
            QVERIFY(::pipe(pipeFds) == 0);
            const pid_t child = ::fork();
            if (child == 0) {
                // -2 marks a child that could not drop its privileges, so the comparison fails
                // instead of measuring as root.
                qint64 value = -2;
                if (::setgid(65534) == 0 && ::setuid(65534) == 0)
                    value = FolderSize(dir.path());
                (void)!::write(pipeFds[1], &value, sizeof value);
                ::_exit(0);
            }
            ::close(pipeFds[1]);
            QVERIFY(::read(pipeFds[0], &measured, sizeof measured) == sizeof measured);
            ::close(pipeFds[0]);
            ::waitpid(child, nullptr, 0);
        }
        ::chmod(joinPath(root, "locked").constData(), 0755);
        // The locked folder adds 0, and the measurement goes on to "after", giving 4 + 6.
        QCOMPARE(measured, qint64(4 + 6));
    }

    void fileSizeQuery()
    {
        QTemporaryDir dir;
        makeTree(nativePath(dir.path()), {"f:1048575"});
        QCOMPARE(FileSizeOf(dir.path() + QStringLiteral("/f")), qint64(1048575));
        // A missing file gives -1, unlike FolderSize, which gives 0.
        QCOMPARE(FileSizeOf(dir.path() + QStringLiteral("/gone")), qint64(-1));
    }

    void paneMeasuresOnlyFromPromptOrEmpty_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("measures");
        QTest::newRow("empty") << QString() << true;
        // The prompt is padded with spaces, so the comparison ignores the blanks around it.
        QTest::newRow("prompt") << QStringLiteral(" Taille du dossier ? ") << true;
        // Text that already shows a size leaves the pane alone.
        QTest::newRow("a size on show") << QStringLiteral("Taille : 1,00 Ko") << false;
    }
    void paneMeasuresOnlyFromPromptOrEmpty()
    {
        QFETCH(QString, shown);
        QFETCH(bool, measures);
        QCOMPARE(folderSizePaneShouldMeasure(shown, QStringLiteral("Taille du dossier ?")), measures);
    }

    void paneTextIsEmptyForZero()
    {
        QCOMPARE(folderSizePaneText(0, QStringLiteral("Taille :")), QString());
        const QString text = folderSizePaneText(2048, QStringLiteral("Taille :"));
        QVERIFY(text.startsWith(QStringLiteral("Taille : ")));
        // mid(9) skips the 9 characters of "Taille : ", leaving exactly the formatted size.
        QCOMPARE(text.mid(9), FormatSize(2048));
    }

    void jobReportsOnItsThread()
    {
        QTemporaryDir dir;
        makeTree(nativePath(dir.path()), {"a:5", "d/", "d/b:7"});
        FolderSizeJob job;
        QSignalSpy spy(&job, &FolderSizeJob::finished);
        job.start(dir.path());
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.at(0).at(0).toString(), dir.path());
        // The finished signal carries the folder's path first and its byte total second: 5 + 7 =
        // 12.
        QCOMPARE(spy.at(0).at(1).toLongLong(), qint64(12));
    }

    // A new folder replaces the one being measured: only the last one is reported. The job
    // goes at once even while a measurement waits for a thread (as on a dead share).
    void jobReportsTheLastFolderAndGoesWithoutWaiting()
    {
        QTemporaryDir dir;
        makeTree(nativePath(dir.path()), {"first/", "first/a:5", "second/", "second/b:7"});
        const QString first = dir.path() + QStringLiteral("/first");
        const QString second = dir.path() + QStringLiteral("/second");
        {
            FolderSizeJob job;
            QSignalSpy spy(&job, &FolderSizeJob::finished);
            {
                // The blocker's scope ends before the wait, so the queued measurement can then
                // run.
                PoolBlocker blocker;
                job.start(first);
                // A second start before the first has run replaces it, and the job is still
                // running.
                job.start(second);
                QVERIFY(job.isRunning());
            }
            QVERIFY(spy.wait(5000));
            QTRY_COMPARE(rv::platform::backgroundPool()->activeThreadCount(), 0);
            // Delivers any late queued signal, so a count of 1 proves that no report arrived for
            // the first folder.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).toString(), second);
            // "second" holds a single 7-byte file.
            QCOMPARE(spy.at(0).at(1).toLongLong(), qint64(7));
        }
        PoolBlocker blocker;
        // This time the blocker is held for up to 3 s, longer than the 1.5 s the destroy is
        // allowed.
        blocker.releaseWithin(3000);
        QElapsedTimer timer;
        timer.start();
        {
            FolderSizeJob job;
            job.start(first);
        }
        // The job was destroyed while its measurement was still waiting, and its destructor
        // returned without waiting for the pool.
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        blocker.release();
        // Waits for the pool to drain so no measurement outlives the test.
        QTRY_COMPARE(rv::platform::backgroundPool()->activeThreadCount(), 0);
        QCoreApplication::sendPostedEvents();
    }
};

RV_TEST_MAIN_CORE(tst_FolderSize)
#include "tst_foldersize.moc"

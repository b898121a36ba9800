#include "ShredTestUtil.h"
#include "Shredder.h"
#include "TestEnv.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace shredtest;

// The wipe fills a whole volume, so it runs on a small tmpfs mounted for the test (root
// only); it never touches a real volume.
class tst_FreeSpaceWipe : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wipeLeavesNothing();
    void leftoversRemovedFirst();
    void cancelStopsWithinOneBlock();
    void readOnlyVolumeFails();

private:
    bool mount(const QString &options);
    QTemporaryDir *m_dir = nullptr;
    QString m_mount;
};

bool tst_FreeSpaceWipe::mount(const QString &options)
{
    return QProcess::execute("mount", {"-t", "tmpfs", "-o", options, "rvwipe", m_mount}) == 0;
}

void tst_FreeSpaceWipe::init()
{
    if (!isRoot())
        QSKIP("mounting a test volume needs root");
    m_dir = new QTemporaryDir;
    m_mount = m_dir->filePath("vol");
    QDir().mkpath(m_mount);
    if (!mount("size=24m"))
        QSKIP("cannot mount a tmpfs here");
}

void tst_FreeSpaceWipe::cleanup()
{
    if (m_dir) {
        QProcess::execute("umount", {m_mount});
        delete m_dir;
        m_dir = nullptr;
    }
}

void tst_FreeSpaceWipe::wipeLeavesNothing()
{
    makeTree(m_mount, {"keep/me.txt:100"});
    TShredder shredder;
    shredder.IntMethod = smUSDOD_E;
    QList<ShredProgress> reports;
    shredder.setProgressCallback([&](const ShredProgress &p) { reports << p; });
    QCOMPARE(shredder.OverwriteDriveFreeSpace(m_mount + "/keep"), soDone);
    QVERIFY(shredder.lastWipeFolder().startsWith(m_mount + "/~STUfree"));
    QCOMPARE(QDir(m_mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"keep"});
    QCOMPARE(readAll(m_mount + "/keep/me.txt"), QByteArray(100, 'x'));
    // 24 MiB free, 5 MiB filler files: four of them, then one for the rest; each written
    // once when created and three times by the passes.
    QCOMPARE(shredder.fillerFiles(), 5);
    QVERIFY(shredder.bytesWritten() >= 4 * (24 << 20) * 9 / 10);
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.first().caption, "Destruction espace libre sur le disque " + m_mount + ":");
    QVERIFY(reports.last().position >= reports.first().maximum * 9 / 10);
}

void tst_FreeSpaceWipe::leftoversRemovedFirst()
{
    makeTree(m_mount, {"~STUfree17.tmp/~STUtmp.1:4096", "~STUfree17.tmp/~STUtmp.2:10",
                       "~STUfree18.tmp/notes.txt:3"});
    TShredder shredder;
    shredder.IntMethod = smZero;
    QCOMPARE(shredder.OverwriteDriveFreeSpace(m_mount), soDone);
    // A folder holding anything but filler files is somebody's: it stays.
    QCOMPARE(QDir(m_mount).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"~STUfree18.tmp"});
    QCOMPARE(readAll(m_mount + "/~STUfree18.tmp/notes.txt"), QByteArray("xxx"));
}

void tst_FreeSpaceWipe::cancelStopsWithinOneBlock()
{
    std::atomic<bool> cancel{false};
    TShredder shredder;
    shredder.setCancelFlag(&cancel);
    shredder.setProgressCallback([&](const ShredProgress &) { cancel = true; });
    QCOMPARE(shredder.OverwriteDriveFreeSpace(m_mount), soUserCancel);
    QCOMPARE(shredder.bytesWritten(), qint64(shredder.IntFreeSpcFileCreationBlkSize));
    QCOMPARE(QDir(m_mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void tst_FreeSpaceWipe::readOnlyVolumeFails()
{
    QCOMPARE(QProcess::execute("mount", {"-o", "remount,ro", m_mount}), 0);
    TShredder shredder;
    QCOMPARE(shredder.OverwriteDriveFreeSpace(m_mount), soFailed);
    QCOMPARE(shredder.bytesWritten(), qint64(0));
}

RV_TEST_MAIN_CORE(tst_FreeSpaceWipe)
#include "tst_freespacewipe.moc"

// Permissions of the Properties window: the change of one item through the boxes, and of a
// folder's content, which never follows a link nor enters another file system.
#include "PermissionsBox.h"
#include "TestEnv.h"
#include "TreeFixture.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace fixture;
using namespace rv::platform;

namespace {

// Uses lstat so a link's own mode is read rather than its target's, and keeps only the permission
// and special bits (mask 07777); 0xFFFF lies outside that range, so a missing entry never matches
// an expected mode.
unsigned modeOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0xFFFF;
}

// QVERIFY inside this void helper returns only from the helper on failure; the failure is
// recorded, but the calling test function goes on.
void setMode(const QByteArray &path, unsigned mode)
{
    QVERIFY(::chmod(path.constData(), mode) == 0);
}

} // namespace

class tst_Permissions : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // m_dir lives as long as the test object, so init() rebuilds the tree under the same "t"
        // subfolder before each test function and cleanup() removes it after.
        m_root = m_dir.path().toLocal8Bit() + "/t";
        writeFile(m_root + "/d/f.txt", "f");
        writeFile(m_root + "/d/x.sh", "x");
        writeFile(m_root + "/d/sub/g", "g");
        writeFile(m_root + "/outside.txt", "o");
        // The relative target is resolved from d, so the link points at outside.txt one level
        // above the folder being changed.
        QVERIFY(::symlink("../outside.txt", (m_root + "/d/lien").constData()) == 0);
        // Every mode is set explicitly so the expectations do not depend on the umask; x.sh
        // carries setuid (04000) to show special bits are kept.
        setMode(m_root + "/d", 0755);
        setMode(m_root + "/d/f.txt", 0644);
        setMode(m_root + "/d/x.sh", 04755);
        setMode(m_root + "/d/sub", 0755);
        setMode(m_root + "/d/sub/g", 0600);
        setMode(m_root + "/outside.txt", 0644);
    }
    void cleanup() { removeTree(m_root); }

    // What each entry becomes: the bits changed are added or taken away, the others kept;
    // the link and what it points to are left alone.
    void changeBelow_data()
    {
        QTest::addColumn<unsigned>("added");
        QTest::addColumn<unsigned>("removed");
        QTest::addColumn<QList<unsigned>>("modes");   // f.txt, x.sh, sub, sub/g
        // Example: removing 077 from x.sh gives 04755 & ~077 = 04700, the setuid bit untouched;
        // sub/g, already 0600, is still counted as changed.
        QTest::newRow("go-rwx") << 0u << 077u << QList<unsigned>{0600, 04700, 0700, 0600};
        QTest::newRow("a+w") << 0222u << 0u << QList<unsigned>{0666, 04777, 0777, 0622};
        // Removing owner search from sub turns 0755 into 0655; sub/g must still be reached and
        // counted, which the walk ensures by changing the content before its folder.
        QTest::newRow("u-x on a folder: its content first") << 0u << 0100u << QList<unsigned>{0644, 04655, 0655, 0600};
    }
    void changeBelow()
    {
        QFETCH(unsigned, added);
        QFETCH(unsigned, removed);
        QFETCH(QList<unsigned>, modes);
        // The cancel flag is never set, so the whole walk runs.
        const std::atomic<bool> noCancel{false};
        const PermissionReport report = changePermissionsBelow(m_root + "/d", {added, removed}, noCancel);
        QVERIFY(report.failures.isEmpty());
        // Four entries are changed: f.txt, x.sh, sub and sub/g; the link is counted on its own,
        // and d itself is left out.
        QCOMPARE(report.changed, 4);
        QCOMPARE(report.linksSkipped, 1);
        const QList<unsigned> now{modeOf(m_root + "/d/f.txt"), modeOf(m_root + "/d/x.sh"), modeOf(m_root + "/d/sub"),
                                  modeOf(m_root + "/d/sub/g")};
        QCOMPARE(now, modes);
        QCOMPARE(modeOf(m_root + "/d"), 0755u);            // the folder itself is the caller's
        QCOMPARE(modeOf(m_root + "/outside.txt"), 0644u);  // the link's target
    }

    void otherFileSystemIsNotEntered()
    {
        const QByteArray mountPoint = m_root + "/d/volume";
        QVERIFY(QDir().mkpath(QFile::decodeName(mountPoint)));
        // The mount is tried only as root, since || stops at a non-root user; otherwise the test
        // is skipped, leaving an empty volume folder for cleanup() to remove.
        if (::geteuid() != 0 || ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("mounting a tmpfs needs root: another file system below the folder not tried");
        // The guard unmounts with MNT_DETACH when the function returns, before cleanup() removes
        // the tree, so the mount point can be deleted even if still busy.
        const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
        writeFile(mountPoint + "/inner.txt", "i");
        setMode(mountPoint + "/inner.txt", 0644);
        // Mount point and inner file keep modes from which 077 would take bits away, so any change
        // made across the mount would show.
        setMode(mountPoint, 01777);
        const std::atomic<bool> noCancel{false};
        const PermissionReport report = changePermissionsBelow(m_root + "/d", {0, 077}, noCancel);
        QCOMPARE(report.mountsSkipped, 1);
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(modeOf(mountPoint), 01777u);
        QCOMPARE(modeOf(mountPoint + "/inner.txt"), 0644u);
        // f.txt going from 0644 to 0600 shows the walk did run on the rest of the folder.
        QCOMPARE(modeOf(m_root + "/d/f.txt"), 0600u);
    }

    // The Properties boxes: unticking group and others' read on a folder, then answering the
    // question about its content.
    void boxesChangeMode_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<unsigned>("folderMode");
        QTest::addColumn<unsigned>("fileMode");
        // Unticking group and others' read gives 0755 & ~044 = 0711; only Yes also changes f.txt,
        // 0644 & ~044 = 0600.
        QTest::newRow("content too") << int(QMessageBox::Yes) << 0711u << 0600u;
        QTest::newRow("folder only") << int(QMessageBox::No) << 0711u << 0644u;
        // Cancel leaves the folder itself unchanged too, not only its content.
        QTest::newRow("cancelled") << int(QMessageBox::Cancel) << 0755u << 0644u;
    }
    void boxesChangeMode()
    {
        QFETCH(int, answer);
        QFETCH(unsigned, folderMode);
        QFETCH(unsigned, fileMode);
        const QByteArray folder = m_root + "/d";
        NodeStat st;
        QVERIFY(statPath(folder, st));
        PermissionsBox box(folder, st);
        int questions = 0;
        // Stands in for the question box: counts the calls and returns the row's answer, so
        // exactly one question is expected for a folder.
        box.setQuestion([&](QWidget *, const QString &) {
            ++questions;
            return answer;
        });
        // The content change ends with contentDone; only the Yes row waits for it, since the other
        // answers start no content change.
        QSignalSpy done(&box, &PermissionsBox::contentDone);
        box.findChild<QCheckBox *>(QStringLiteral("CheckPermission3"))->setChecked(false);   // group read
        box.findChild<QCheckBox *>(QStringLiteral("CheckPermission6"))->setChecked(false);   // others read
        // The checked bits follow the boxes at once, before anything is applied.
        QCOMPARE(box.checkedBits(), 0711u);
        box.findChild<QPushButton *>(QStringLiteral("BoutonAppliquerPermissions"))->click();
        QCOMPARE(questions, 1);
        if (answer == QMessageBox::Yes)
            QVERIFY(done.wait());
        QCOMPARE(modeOf(folder), folderMode);
        QCOMPARE(modeOf(folder + "/f.txt"), fileMode);
        QCOMPARE(modeOf(m_root + "/outside.txt"), 0644u);
    }

    // A file: no question; a link: nothing to change.
    void fileAndLink()
    {
        NodeStat st;
        QVERIFY(statPath(m_root + "/d/x.sh", st));
        PermissionsBox file(m_root + "/d/x.sh", st);
        // Any question asked fails the test; qFail records the failure and the lambda still
        // returns 0.
        file.setQuestion([](QWidget *, const QString &) -> int { QTest::qFail("asked", __FILE__, __LINE__); return 0; });
        file.findChild<QCheckBox *>(QStringLiteral("CheckPermission1"))->setChecked(false);   // owner write
        file.apply();
        // Example: 04755 without owner write (0200) gives 04555.
        QCOMPARE(modeOf(m_root + "/d/x.sh"), 04555u);   // setuid kept

        QVERIFY(statPath(m_root + "/d/lien", st));
        PermissionsBox link(m_root + "/d/lien", st);
        // A link's permission boxes are disabled, and setting a mode on the link itself is
        // expected to fail and leave its target at 0644.
        QVERIFY(!link.findChild<QCheckBox *>(QStringLiteral("CheckPermission0"))->isEnabled());
        QVERIFY(!setPermissionsAt(kWorkingFolder, m_root + "/d/lien", 0600));
        QCOMPARE(modeOf(m_root + "/outside.txt"), 0644u);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_root;
};

RV_TEST_MAIN(tst_Permissions)
#include "tst_permissions.moc"

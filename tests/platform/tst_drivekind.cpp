// Removable drive roots: the kernel's flag read on the disk of a partition, and the answer
// for places that are no removable root.
#include "DriveKind.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>

using namespace rv::platform;

class tst_DriveKind : public QObject
{
    Q_OBJECT
private slots:
    void blockDevice_data();
    void blockDevice();
    void fixedPlacesAreNoRemovableRoot_data();
    void fixedPlacesAreNoRemovableRoot();
};

namespace {

// "disk/removable=1" writes that file under the fake sysfs folder; "disk/part/partition=1" a
// partition of the disk.
void makeSysfs(const QString &root, const QStringList &files)
{
    // Each entry is split at its first '=': the left part is a path under root, the right part is
    // the content, written with a newline. For example, "sdb/sdb1/partition=1" makes root/sdb/sdb1
    // and writes "1\n" to its partition file.
    for (const QString &entry : files) {
        const QString path = root + QLatin1Char('/') + entry.section(QLatin1Char('='), 0, 0);
        // Opening with WriteOnly creates the file but not its folders, so the parents are made
        // first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry.section(QLatin1Char('='), 1).toUtf8() + '\n');
    }
}

} // namespace

void tst_DriveKind::blockDevice_data()
{
    QTest::addColumn<QStringList>("sysfs");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("removable");
    // The partition rows put the partition folder inside the disk folder with the flag only on the
    // disk, so a true answer for "sdb/sdb1" shows the flag was read from the parent. "No flag at
    // all" has no removable file anywhere and must still give false.
    QTest::newRow("flagged disk") << QStringList{"sdb/removable=1"} << "sdb" << true;
    QTest::newRow("partition of a flagged disk") << QStringList{"sdb/removable=1", "sdb/sdb1/partition=1"} << "sdb/sdb1" << true;
    QTest::newRow("partition of a fixed disk") << QStringList{"sda/removable=0", "sda/sda2/partition=2"} << "sda/sda2" << false;
    QTest::newRow("no flag at all") << QStringList{"loop0/size=8"} << "loop0" << false;
}

void tst_DriveKind::blockDevice()
{
    QFETCH(QStringList, sysfs);
    QFETCH(QString, device);
    QFETCH(bool, removable);
    QTemporaryDir dir;
    makeSysfs(dir.path(), sysfs);
    // The device is a path inside the temporary folder, so the expected answer can only come from
    // the files makeSysfs wrote there.
    QCOMPARE(isRemovableBlockDevice(dir.filePath(device)), removable);
}

void tst_DriveKind::fixedPlacesAreNoRemovableRoot_data()
{
    QTest::addColumn<QString>("path");
    // Every row must give false: the system root, a folder inside the sandbox, a path that does
    // not exist, and /proc.
    QTest::newRow("system root") << QStringLiteral("/");
    QTest::newRow("folder below a mount point") << rvtest::sandbox().path();
    QTest::newRow("missing path") << rvtest::sandbox().path() + QStringLiteral("/none");
    QTest::newRow("kernel interface") << QStringLiteral("/proc");
}

void tst_DriveKind::fixedPlacesAreNoRemovableRoot()
{
    QFETCH(QString, path);
    QVERIFY(!isRemovableDriveRoot(path));
}

RV_TEST_MAIN_CORE(tst_DriveKind)
#include "tst_drivekind.moc"

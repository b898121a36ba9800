// Volume labels: the device manager's link names decoded, a device found among the links by
// where they lead, and a real labelled volume named by its label.
#include "TestEnv.h"
#include "VolumeLabels.h"
#include "Volumes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

using namespace rv::platform;

namespace {

// Runs the program and reports success only if it finished within 30 seconds, exited normally and
// returned 0. A program that cannot start or runs too long gives false.
bool run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class tst_VolumeLabels : public QObject
{
    Q_OBJECT

private slots:
    // Each row maps a link name to its label. An escape of a backslash, 'x' and two hex digits
    // becomes that byte, so "My\x20Disk" becomes "My Disk". The bytes are then read as UTF-8,
    // whether they were written raw or escaped.
    void decodesLinkNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("plain") << QByteArray("DATA") << QStringLiteral("DATA");
        QTest::newRow("space") << QByteArray("My\\x20Disk") << QStringLiteral("My Disk");
        QTest::newRow("slash") << QByteArray("a\\x2fb") << QStringLiteral("a/b");
        QTest::newRow("UTF-8 bytes kept") << QByteArray("Cl\xc3\xa9") << QStringLiteral("Clé");
        QTest::newRow("escaped UTF-8 bytes") << QByteArray("Cl\\xc3\\xa9") << QStringLiteral("Clé");
        // A backslash with no two hex digits after its 'x', including one cut off at the end of
        // the name, stays in the label as written.
        QTest::newRow("backslash without hex") << QByteArray("a\\xzz") << QStringLiteral("a\\xzz");
        QTest::newRow("cut short at the end") << QByteArray("a\\x2") << QStringLiteral("a\\x2");
    }
    void decodesLinkNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, label);
        QCOMPARE(decodeLabelLinkName(name), label);
    }

    // A by-label folder as the device manager makes it: links to the devices, relative.
    void findsTheLinkThatLeadsToTheDevice()
    {
        // Builds a small device tree in a temporary folder. The links are relative, so
        // "../../sdb1" must be resolved from the by-label folder to reach dev/sdb1.
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("dev/disk/by-label")));
        for (const char *device : {"dev/sdb1", "dev/sdc1"})
            QVERIFY(QFile(dir.filePath(device)).open(QIODevice::WriteOnly));
        const QString links = dir.filePath("dev/disk/by-label");
        QVERIFY(QFile::link("../../sdb1", links + "/Cl\\xc3\\xa9\\x20USB"));
        QVERIFY(QFile::link("../../sdc1", links + "/BACKUP"));
        QVERIFY(QFile::link("../../nothing", links + "/DANGLING"));
        // The match is made by where the link leads. The dangling link is passed over, and a
        // device with no link or a missing link folder gives an empty label.
        QCOMPARE(labelFromLinks(links, dir.filePath("dev/sdb1")), QStringLiteral("Clé USB"));
        QCOMPARE(labelFromLinks(links, dir.filePath("dev/sdc1")), QStringLiteral("BACKUP"));
        QCOMPARE(labelFromLinks(links, dir.filePath("dev/sdd1")), QString());
        QCOMPARE(labelFromLinks(dir.filePath("missing"), dir.filePath("dev/sdb1")), QString());
    }

    void ignoresWhatIsNoDevicePath()
    {
        // A filesystem name, a network share and a path through /dev/.. to a missing file are not
        // device paths, so each gives an empty label.
        QCOMPARE(volumeLabel(QStringLiteral("tmpfs")), QString());
        QCOMPARE(volumeLabel(QStringLiteral("server:/share")), QString());
        QCOMPARE(volumeLabel(QStringLiteral("/dev/../etc/passwd-no-such-device")), QString());
    }

    // An ext4 image with a label, mounted on a loop device inside the sandbox: it shows among
    // the drives, and its label is read from the device.
    void readsTheLabelOfAMountedVolume()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a loop volume needs root");
        // The root check and the tool check skip the test instead of failing it.
        if (QStandardPaths::findExecutable("mkfs.ext4", {"/usr/sbin", "/sbin"}).isEmpty())
            QSKIP("mkfs.ext4 (e2fsprogs) is not installed");
        QTemporaryDir dir;
        const QString image = dir.filePath("volume.img");
        const QString point = dir.filePath("point");
        QVERIFY(QDir().mkpath(point));
        {
            QFile file(image);
            // Resizing the empty file gives an 8 MiB image for the filesystem.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(8 * 1024 * 1024));
        }
        // -F lets mkfs.ext4 format a regular file instead of a block device, and -L sets the label
        // to be read back.
        QVERIFY(run("mkfs.ext4", {"-q", "-F", "-L", QStringLiteral("Clé test"), image}));
        if (!run("mount", {"-o", "loop", image, point}))
            QSKIP("no loop device available here");
        // The guard unmounts on every exit, including a failed check, so the temporary folder can
        // be removed.
        const auto unmount = qScopeGuard([&] { run("umount", {point}); });
        Volume mounted;
        // If no volume has this mount point, 'mounted' stays empty, and the next check fails and
        // prints its source.
        for (const Volume &v : driveVolumes()) {
            if (v.mountPoint == point)
                mounted = v;
        }
        QVERIFY2(mounted.source.startsWith("/dev/"), qPrintable(mounted.source));
        QCOMPARE(volumeLabel(mounted.source), QStringLiteral("Clé test"));
    }
};

RV_TEST_MAIN_CORE(tst_VolumeLabels)
#include "tst_volumelabels.moc"

// The folder watches and the mount-table watcher: watches set from other threads, shared by
// two paths to one folder, ended by their last removal; a mount seen as it happens.
#include "FolderWatch.h"
#include "MountWatch.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <fcntl.h>
#include <future>
#include <sys/mount.h>
#include <unistd.h>

using namespace rv::platform;

namespace {

void touch(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
}

} // namespace

class tst_Watch : public QObject
{
    Q_OBJECT
private slots:
    // A watch set on another thread reports to the watcher's thread; a link to the folder
    // shares its id; the watch ends with its last removal only.
    void watchSetOffThreadEndsWithItsLastRemoval()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("watched"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::link(folder, dir.filePath(QStringLiteral("link"))));
        FolderWatcher watcher;
        const auto watches = watcher.watches();
        QVERIFY(watches->isValid());
        const int id = std::async(std::launch::async, [&] {
            return watches->add(QFile::encodeName(folder));
        }).get();
        QVERIFY(id > 0);
        QCOMPARE(watches->add(QFile::encodeName(dir.filePath(QStringLiteral("link")))), id);

        QSignalSpy changed(&watcher, &FolderWatcher::changed);
        touch(folder + QStringLiteral("/a"));
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.at(0).at(0).toInt(), id);

        watches->remove(id);   // the link's add still holds it
        changed.clear();
        touch(folder + QStringLiteral("/b"));
        QVERIFY(changed.wait(5000));

        watches->remove(id);
        // Another folder's change comes through; the ended watch stays silent.
        const int other = watches->add(QFile::encodeName(dir.path()));
        QVERIFY(other > 0 && other != id);
        changed.clear();
        touch(folder + QStringLiteral("/c"));
        touch(dir.filePath(QStringLiteral("d")));
        QVERIFY(changed.wait(5000));
        for (const QList<QVariant> &signal : std::as_const(changed))
            QCOMPARE(signal.at(0).toInt(), other);
    }

    void addRefusesWhatIsNoFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("file") << QStringLiteral("file") << ENOTDIR;
        QTest::newRow("missing") << QStringLiteral("missing") << ENOENT;
    }
    void addRefusesWhatIsNoFolder()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("file")));
        FolderWatches watches;
        errno = 0;
        QCOMPARE(watches.add(QFile::encodeName(dir.filePath(name))), -1);
        QCOMPARE(errno, error);
    }

    void mountAndUnmountAreTold()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a tmpfs needs root");
        QTemporaryDir dir;
        const QByteArray point = QFile::encodeName(dir.path());
        MountTableWatcher watcher;
        QVERIFY(watcher.isValid());
        QSignalSpy changed(&watcher, &MountTableWatcher::changed);
        QVERIFY2(::mount("tmpfs", point.constData(), "tmpfs", 0, "size=1m") == 0, strerror(errno));
        const auto unmount = qScopeGuard([&] { ::umount2(point.constData(), MNT_DETACH); });
        QVERIFY(changed.wait(5000));
        changed.clear();
        QVERIFY(::umount(point.constData()) == 0);
        QVERIFY(changed.wait(5000));
    }
};

RV_TEST_MAIN_CORE(tst_Watch)
#include "tst_watch.moc"

// The live indicators of the main window: the gauges, the summary of a volume and the watch
// on the volume of the shown folder; and the summary line itself on a small mounted volume.
#include "Formatting.h"
#include "LanguageFile.h"
#include "Mainform.h"
#include "MountWatch.h"
#include "PartitionSummary.h"
#include "SettingsKey.h"
#include "TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QProgressBar>
#include <QtTest>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

// Counts the program as done only if it ends within 30 seconds, exits normally and returns code 0.
// A crash, a timeout or a failure to start all give false, so callers can treat any false as "the
// command did not do its job".
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A tmpfs of 'size' mounted on a folder of the sandbox; unmounted when it goes, also when the
// test fails.
class SmallVolume
{
public:
    // The mount folder is created first because mount needs an existing target. m_mounted keeps
    // whether mount succeeded, so that the destructor only unmounts a volume this object really
    // mounted.
    SmallVolume(const QString &at, const QString &size) : m_at(at)
    {
        QDir().mkpath(at);
        m_mounted = run(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=" + size, "rvsmall", at});
    }
    ~SmallVolume() { unmount(); }
    bool isMounted() const { return m_mounted; }
    // Returns true once nothing is left mounted. A failed umount keeps m_mounted true, so the
    // destructor tries again. A second call after a successful one runs no command and just
    // reports true.
    bool unmount()
    {
        if (m_mounted)
            m_mounted = !run(QStringLiteral("umount"), {m_at});
        return !m_mounted;
    }

private:
    QString m_at;
    bool m_mounted = false;
};

// Stores language number 0 in the preferences before any window starts. The gauge and summary
// checks below compare French texts such as "Mémoire occupée" and "Capacité".
void useFrenchTexts()
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
    key.writeInteger(QStringLiteral("FnumLangue"), 0);
}

// Waits until the window is on screen and its start-up has finished, so that later findChild
// lookups and state checks see a window that is fully built.
void start(TMainform &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.startupDone());
}

// Types the path in the path combo and presses Return, as a user would. QTRY_COMPARE is needed
// because the folder change lands later, not during the key click.
void showFolder(TMainform &window, const QString &folder)
{
    auto *combo = window.findChild<QComboBox *>(QStringLiteral("ShellCombo"));
    combo->setEditText(folder);
    QTest::keyClick(combo, Qt::Key_Return);
    QTRY_COMPARE(window.currentFolder(), folder);
}

} // namespace

class tst_Indicators : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void usedShare_data();
    void usedShare();
    void summaryOfASmallVolume();
    void gauges();
    void driveRootShowsItsSummary();
    void removedVolumeSendsTheTreeToTheRoot();

private:
    LanguageFile m_french;
};

void tst_Indicators::initTestCase()
{
    // A failed load ends the whole test case, since every French text below depends on this file.
    QVERIFY(m_french.load(QStringLiteral(RV_LANG_DIR "/French.ini")));
    useFrenchTexts();
}

void tst_Indicators::usedShare_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("free");
    QTest::addColumn<QString>("share");
    // Worked example for the first row: 4096 total with 3072 free leaves 1024 used, and 1024/4096
    // gives 25%. For the second row, 3 total with 1 free leaves 2/3 = 66.7%, which rounds to 67%.
    // A total of -1 or 0 gives 0%, not a division error.
    QTest::newRow("quarter used") << qint64(4096) << qint64(3072) << "25%";
    QTest::newRow("rounded to the nearest") << qint64(3) << qint64(1) << "67%";
    QTest::newRow("full") << qint64(100) << qint64(0) << "100%";
    QTest::newRow("unknown sizes") << qint64(-1) << qint64(-1) << "0%";
    QTest::newRow("empty volume size") << qint64(0) << qint64(0) << "0%";
}

void tst_Indicators::usedShare()
{
    QFETCH(qint64, total);
    QFETCH(qint64, free);
    QFETCH(QString, share);
    QCOMPARE(usedShareText(total, free), share);
}

void tst_Indicators::summaryOfASmallVolume()
{
    setAppLanguageFile(&m_french);
    const PartitionWords words = partitionWords(0);
    // A path that is not mounted still gets a summary. Only the text from the fourth "  -
    // "-separated field on is compared: free reads -1 bytes and the share reads 0%, matching the
    // "unknown sizes" row.
    const QString missing = QDir::tempPath() + QStringLiteral("/no-such-volume");
    QCOMPARE(partitionSummary(missing, words).section(QStringLiteral("  -  "), 3),
             QStringLiteral("Libre\u00A0: -1 octets  -  Taux d'occupation\u00A0: 0%"));
    // The language file is reset before QSKIP because QSKIP returns from the function, and the
    // reset at the end would then never run.
    if (geteuid() != 0) {
        setAppLanguageFile(nullptr);
        QSKIP("mounting a volume needs root");
    }
    const QString at = QDir::tempPath() + QStringLiteral("/small");
    // Worked numbers: a 4 MiB tmpfs holding a 1 MiB file leaves 3 MiB free, so 1/4 = 25% is used.
    // The sizes show with a decimal comma ("4,00 Mo"), and a non-breaking space comes before each
    // colon.
    SmallVolume volume(at, QStringLiteral("4m"));
    QVERIFY(volume.isMounted());
    QFile file(at + QStringLiteral("/filler"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(1024 * 1024, 'x')), qint64(1024 * 1024));
    file.close();
    // %1 receives the mount path, which opens the line right after "Partition".
    QCOMPARE(partitionSummary(at, words),
             QStringLiteral("Partition %1  Capacité\u00A0: 4,00 Mo  -  Type de disque\u00A0: Inconnu  -  "
                            "Système de fichiers\u00A0: tmpfs  -  Libre\u00A0: 3,00 Mo  -  Taux d'occupation\u00A0: 25%")
                 .arg(at));
    setAppLanguageFile(nullptr);
}

void tst_Indicators::gauges()
{
    TMainform window;
    start(window);
    auto *cpu = window.findChild<QProgressBar *>(QStringLiteral("CPUGauge"));
    auto *ram = window.findChild<QProgressBar *>(QStringLiteral("RAMBar"));
    QAction *toggle = window.findChild<QAction *>(QStringLiteral("MenuItemGaugeMemoire1"));
    QVERIFY(cpu && ram && toggle);
    // Checks the memory gauge menu item when it is not checked yet, so that both gauges are shown
    // whatever state an earlier run stored.
    if (!toggle->isChecked())
        toggle->trigger();
    QVERIFY(cpu->isVisible() && ram->isVisible());
    QVERIFY2(QRegularExpression(QStringLiteral("^Mémoire occupée\u00A0: \\d+ %$")).match(ram->toolTip()).hasMatch(),
             qPrintable(ram->toolTip()));
    QVERIFY(ram->value() > 0);
    // Busy threads make the processor gauge move.
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    // At least two spinning threads, or one per hardware thread if there are more, to push the
    // processor gauge above 20 within 5 seconds.
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&] { while (!stop) {} });
    const bool moved = QTest::qWaitFor([&] { return cpu->value() > 20; }, 5000);
    // stop is set and the threads are joined before QVERIFY, so a failing check does not leave
    // spinning threads behind.
    stop = true;
    for (std::thread &t : load)
        t.join();
    QVERIFY(moved);
    // Unchecked, both gauges go; checked again, the memory load is read anew.
    toggle->trigger();
    QVERIFY(!cpu->isVisible() && !ram->isVisible());
    // The value is cleared while the gauge is hidden. A positive value after checking the item
    // again proves the memory load was read anew and not just kept.
    ram->setValue(0);
    toggle->trigger();
    QVERIFY(cpu->isVisible() && ram->value() > 0);
}

void tst_Indicators::driveRootShowsItsSummary()
{
    if (geteuid() != 0)
        QSKIP("mounting a volume needs root");
    // A small disk image on a loop device: a drive as the tree lists them.
    const QString image = QDir::tempPath() + QStringLiteral("/disk.img");
    const QString at = QDir::tempPath() + QStringLiteral("/disk");
    QVERIFY(run(QStringLiteral("truncate"), {"-s", "8M", image}));
    if (!run(QStringLiteral("mkfs.ext2"), {"-q", "-F", image}))
        QSKIP("mkfs.ext2 is not available");
    QDir().mkpath(at);
    QVERIFY(run(QStringLiteral("mount"), {"-o", "loop", image, at}));
    // The scope guard unmounts even when a later check fails and returns early; it runs before the
    // image file is left in the temp folder.
    const auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), {at}); });
    TMainform window;
    start(window);
    showFolder(window, at);
    // The summary comes after the folder change, so the check retries until the menu status text
    // starts with the partition line.
    QTRY_VERIFY2(window.menuStatusText().startsWith(QStringLiteral("Partition ") + at + QStringLiteral("  Capacité")),
                 qPrintable(window.menuStatusText()));
    QVERIFY2(window.menuStatusText().contains(QStringLiteral("Système de fichiers\u00A0: ext2  -  ")),
             qPrintable(window.menuStatusText()));
    // A folder inside the drive is not its root: the menu bar is emptied, no summary comes.
    QDir().mkpath(at + QStringLiteral("/sub"));
    showFolder(window, at + QStringLiteral("/sub"));
    QVERIFY(window.menuStatusText().isEmpty());
}

void tst_Indicators::removedVolumeSendsTheTreeToTheRoot()
{
    if (geteuid() != 0)
        QSKIP("mounting a volume needs root");
    const QString at = QDir::tempPath() + QStringLiteral("/stick");
    SmallVolume volume(at, QStringLiteral("1m"));
    QVERIFY(volume.isMounted());
    QVERIFY(QDir().mkpath(at + QStringLiteral("/photos")));
    const QString other = QDir::tempPath() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(other));

    TMainform window;
    start(window);
    // Shown elsewhere, the removal changes nothing.
    showFolder(window, other);
    // A second volume is mounted and removed only to produce a mount table change while another
    // folder is shown.
    SmallVolume second(QDir::tempPath() + QStringLiteral("/stick2"), QStringLiteral("1m"));
    QVERIFY(second.isMounted());
    rv::platform::MountTableWatcher watch;   // told in the same turn as the window's own
    QSignalSpy told(&watch, &rv::platform::MountTableWatcher::changed);
    QVERIFY(second.unmount());
    // Waiting for this watcher's signal marks the moment the window has also seen the change, so
    // the folder check right after is meaningful.
    QVERIFY(told.wait());
    QCOMPARE(window.currentFolder(), other);
    // Shown on the volume, its removal sends the tree to the root.
    showFolder(window, at + QStringLiteral("/photos"));
    QVERIFY(volume.unmount());
    // After the volume under the shown folder is removed, the window falls back to "/" some time
    // later, hence QTRY_COMPARE.
    QTRY_COMPARE(window.currentFolder(), QStringLiteral("/"));
}

RV_TEST_MAIN(tst_Indicators)
#include "tst_indicators.moc"

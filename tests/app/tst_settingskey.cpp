/*
 * Tests the settings store behind SettingsKey. Values round-trip with their types, names match
 * without regard to case but keep their first spelling and their place, and reads of missing or
 * mistyped values throw SettingsError. settingsGuard turns such a throw into a single message for
 * the error sink, delivered on the application thread even when it was raised on a worker.
 * Separate SETTINGS_WRITER processes exercise concurrent writers, a writer killed mid-loop and
 * simultaneous first starts, and XDG_CONFIG_HOME is pointed at temporary folders to plant damaged
 * or unwritable stores. init clears the "T" and "Shared" keys before each test function.
 */
#include "SettingsKey.h"
#include "TestEnv.h"

#include <QProcess>
#include <QSignalSpy>

#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

#include <thread>

class tst_SettingsKey : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void typedValues_data();
    void typedValues();
    void booleansReadNonZeroAsTrue();
    void namesIgnoreCase();
    void insertionOrderSurvivesOverwrite();
    void failingReads_data();
    void failingReads();
    void readOnlyAccess();
    void deleteKeyWithSubkeys();
    void guardShowsOneMessage();
    void concurrentWriters();
    void killedWriterLosesNothingCommitted();
    void damagedDatabaseIsMovedAside_data();
    void damagedDatabaseIsMovedAside();
    void firstStartsAtOnceSeeNoDamage();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void workerErrorIsShownOnTheAppThread();
};

namespace {

// Points the store at 'configHome' for the life of the object.
class ConfigHome
{
public:
    // Keeps the variable's previous value and puts it back on destruction; nested objects, as in
    // readOnlyFolder, must be destroyed in reverse order so each one restores the value the
    // enclosing one set.
    explicit ConfigHome(const QString &configHome) : m_saved(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    }
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", m_saved); }

private:
    const QByteArray m_saved;
};

// Returns the path where the store is looked for under 'config' and creates its folders but not
// the file, so a test can plant content there before the first access.
QString storeIn(const QTemporaryDir &config)
{
    const QString db = config.path() + QStringLiteral("/Veltrane/Ravendole/settings.db");
    QDir().mkpath(QFileInfo(db).absolutePath());
    return db;
}

// The low byte of each 32-bit value from the global generator, used as junk content for a store or
// its journal.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->generate());
    return bytes;
}

// Truncates any existing file; true only when the file opened and every byte was written.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file gives an empty array, the same as an empty file.
QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes 'folder' unwritable for this process: as root, a read-only bind mount of the folder
// onto itself (root ignores permission bits); otherwise its write bits are cleared. Undone
// on destruction, also when the test fails half-way.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        // Without root, the mode becomes owner read and search only, so no entry can be created,
        // renamed or removed in the folder.
        if (::geteuid() != 0) {
            m_ok = QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            return;
        }
        // A bind mount of the folder onto itself followed by a read-only remount; m_mounted
        // records the first step so the destructor unmounts even if the remount fails, and m_ok is
        // set only when the remount succeeds.
        if (::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_mounted = true;
        m_ok = ::mount(nullptr, m_folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        // MNT_DETACH detaches even while the mount is busy; otherwise the owner write bit comes
        // back so QTemporaryDir can remove the folder afterwards.
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
        else
            QFile::setPermissions(QFile::decodeName(m_folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                   | QFileDevice::ExeOwner);
    }
    bool isReady() const { return m_ok; }

private:
    const QByteArray m_folder;
    bool m_mounted = false;
    bool m_ok = false;
};

} // namespace

void tst_SettingsKey::init()
{
    // Tests write under "T", and the writer processes write under "Shared", so deleting both gives
    // each test an empty area in the default store.
    SettingsKey key(SettingsKey::Access::ReadWrite);
    for (const QString &k : {QStringLiteral("T"), QStringLiteral("Shared")})
        key.deleteKey(k);
}

void tst_SettingsKey::typedValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("zero") << QVariant(0);
    QTest::newRow("negative") << QVariant(-123456);
    QTest::newRow("int max") << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("int min") << QVariant(std::numeric_limits<int>::min());
    QTest::newRow("empty string") << QVariant(QString());
    QTest::newRow("accents") << QVariant(QStringLiteral("Déplacé à l'été ✓"));
    QTest::newRow("path") << QVariant(QStringLiteral("/home/u/a b/c\\d"));
}

void tst_SettingsKey::typedValues()
{
    QFETCH(QVariant, value);
    {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        QVERIFY(key.openKey(QStringLiteral("T"), true));
        if (value.typeId() == QMetaType::Int)
            key.writeInteger(QStringLiteral("v"), value.toInt());
        else
            key.writeString(QStringLiteral("v"), value.toString());
    }
    SettingsKey key(SettingsKey::Access::ReadOnly);
    QVERIFY(key.openKey(QStringLiteral("T"), false));
    QVERIFY(key.valueExists(QStringLiteral("v")));
    if (value.typeId() == QMetaType::Int) {
        QCOMPARE(key.valueType(QStringLiteral("v")), SettingsKey::ValueType::Integer);
        QCOMPARE(key.readInteger(QStringLiteral("v")), value.toInt());
    } else {
        QCOMPARE(key.valueType(QStringLiteral("v")), SettingsKey::ValueType::String);
        QCOMPARE(key.readString(QStringLiteral("v")), value.toString());
    }
}

void tst_SettingsKey::booleansReadNonZeroAsTrue()
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    QVERIFY(key.openKey(QStringLiteral("T"), true));
    key.writeInteger(QStringLiteral("two"), 2);
    key.writeInteger(QStringLiteral("minus"), -1);
    key.writeBool(QStringLiteral("yes"), true);
    key.writeBool(QStringLiteral("no"), false);
    // readBool takes any non-zero integer as true, including 2 and -1, and writeBool stores true
    // as the integer 1, as the read of "yes" shows.
    QVERIFY(key.readBool(QStringLiteral("two")));
    QVERIFY(key.readBool(QStringLiteral("minus")));
    QVERIFY(key.readBool(QStringLiteral("yes")));
    QVERIFY(!key.readBool(QStringLiteral("no")));
    QCOMPARE(key.readInteger(QStringLiteral("yes")), 1);
}

void tst_SettingsKey::namesIgnoreCase()
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    QVERIFY(key.openKey(QStringLiteral("T/Été"), true));
    key.writeInteger(QStringLiteral("CheckZIP.Checked"), 1);
    // A second write differing only in case replaces the same value, so valueNames lists the first
    // spelling once, and the value read is 0.
    key.writeInteger(QStringLiteral("checkzip.CHECKED"), 0);
    key.writeString(QStringLiteral("ÉCOLE"), QStringLiteral("a"));
    QCOMPARE(key.valueNames(), QStringList({QStringLiteral("CheckZIP.Checked"), QStringLiteral("ÉCOLE")}));
    QCOMPARE(key.readInteger(QStringLiteral("CHECKZIP.checked")), 0);
    QCOMPARE(key.readString(QStringLiteral("école")), QStringLiteral("a"));   // beyond ASCII too
    SettingsKey other(SettingsKey::Access::ReadOnly);
    // A second handle opens the same key in other case; keyExists with an empty name answers true
    // for it.
    QVERIFY(other.openKey(QStringLiteral("t/éTÉ"), false));
    QVERIFY(other.keyExists(QString()));
}

void tst_SettingsKey::insertionOrderSurvivesOverwrite()
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    QVERIFY(key.openKey(QStringLiteral("T"), true));
    for (const char *name : {"c", "a", "b"})
        key.writeString(QLatin1String(name), QStringLiteral("1"));
    key.writeString(QStringLiteral("a"), QStringLiteral("2"));
    // Overwriting keeps the value's place. Deleting it and writing it again puts it last: "c, a,
    // b" becomes "c, b, a". A second delete of the same name returns false.
    key.writeInteger(QStringLiteral("c"), 3);   // a change of type keeps the place too
    QCOMPARE(key.valueNames(), QStringList({"c", "a", "b"}));
    QVERIFY(key.deleteValue(QStringLiteral("a")));
    QVERIFY(!key.deleteValue(QStringLiteral("a")));
    key.writeString(QStringLiteral("a"), QStringLiteral("3"));
    QCOMPARE(key.valueNames(), QStringList({"c", "b", "a"}));
}

void tst_SettingsKey::failingReads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asInteger");
    QTest::newRow("missing integer") << "nothing" << true;
    QTest::newRow("missing string") << "nothing" << false;
    QTest::newRow("string read as integer") << "text" << true;
    QTest::newRow("integer read as string") << "number" << false;
}

void tst_SettingsKey::failingReads()
{
    QFETCH(QString, name);
    QFETCH(bool, asInteger);
    SettingsKey key(SettingsKey::Access::ReadWrite);
    QVERIFY(key.openKey(QStringLiteral("T"), true));
    key.writeString(QStringLiteral("text"), QStringLiteral("12"));
    key.writeInteger(QStringLiteral("number"), 12);
    // A missing value and a value of the other type both throw rather than giving a default; the
    // string "12" is not converted to an integer.
    if (asInteger)
        QVERIFY_THROWS_EXCEPTION(SettingsError, key.readInteger(name));
    else
        QVERIFY_THROWS_EXCEPTION(SettingsError, key.readString(name));
}

void tst_SettingsKey::readOnlyAccess()
{
    SettingsKey reader(SettingsKey::Access::ReadOnly);
    // With create requested, a read-only handle still fails on a missing key and leaves no key
    // behind; later, its write throws and stores nothing.
    QVERIFY(!reader.openKey(QStringLiteral("T/Missing"), true));   // a reader never creates
    QVERIFY(!reader.keyExists(QStringLiteral("T/Missing")));
    {
        SettingsKey writer(SettingsKey::Access::ReadWrite);
        QVERIFY(writer.openKey(QStringLiteral("T"), true));
    }
    QVERIFY(reader.openKey(QStringLiteral("T"), false));
    QVERIFY_THROWS_EXCEPTION(SettingsError, reader.writeInteger(QStringLiteral("x"), 1));
    QVERIFY(!reader.valueExists(QStringLiteral("x")));
}

void tst_SettingsKey::deleteKeyWithSubkeys()
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    QVERIFY(key.openKey(QStringLiteral("T/Favoris/Deep"), true));
    key.writeInteger(QStringLiteral("v"), 1);
    QVERIFY(key.openKey(QStringLiteral("T/Favoris"), true));
    key.writeInteger(QStringLiteral("v"), 1);
    QVERIFY(key.openKey(QStringLiteral("T/FavorisBis"), true));   // a sibling sharing the prefix
    key.writeInteger(QStringLiteral("keep"), 1);
    QVERIFY(key.openKey(QStringLiteral("T"), true));
    QCOMPARE(key.keyNames(), QStringList({"Favoris", "FavorisBis"}));

    // The deleted key is named in lower case; its subkey "Deep" goes with it, while "FavorisBis",
    // which only shares the prefix, keeps its value.
    QVERIFY(key.deleteKey(QStringLiteral("favoris")));
    QVERIFY(!key.keyExists(QStringLiteral("Favoris/Deep")));
    QVERIFY(!key.keyExists(QStringLiteral("Favoris")));
    QCOMPARE(key.keyNames(), QStringList({"FavorisBis"}));
    QVERIFY(key.openKey(QStringLiteral("T/Favoris/Deep"), true));
    QVERIFY(key.valueNames().isEmpty());   // its old values went with it
    QVERIFY(key.openKey(QStringLiteral("T/FavorisBis"), false));
    QCOMPARE(key.readInteger(QStringLiteral("keep")), 1);
}

void tst_SettingsKey::guardShowsOneMessage()
{
    QStringList shown;
    setSettingsErrorSink([&](const QString &m) { shown.append(m); });
    int readBefore = 0;
    // The guard stops at the first throw: readBefore holds 5 and is never set to -1, the guard
    // returns false, and the sink receives exactly one message.
    const bool ok = settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        key.openKey(QStringLiteral("T"), true);
        key.writeInteger(QStringLiteral("a"), 5);
        readBefore = key.readInteger(QStringLiteral("a"));
        key.readInteger(QStringLiteral("missing"));
        readBefore = -1;
    });
    // The sink is cleared before 'shown' goes out of scope, so no later error reaches a dead
    // reference.
    setSettingsErrorSink({});
    QVERIFY(!ok);
    QCOMPARE(readBefore, 5);
    QCOMPARE(shown, QStringList{QStringLiteral("Erreur de lecture du registre")});
}

void tst_SettingsKey::concurrentWriters()
{
    QProcess a, b;
    // Each process writes 500 integers under "Shared", named with its own prefix and its index,
    // each valued at that index; all 1000 must be present after both exit, so neither process
    // loses the other's writes.
    a.start(QStringLiteral(SETTINGS_WRITER), {"batch", "A", "500"});
    b.start(QStringLiteral(SETTINGS_WRITER), {"batch", "B", "500"});
    QVERIFY(a.waitForFinished(60000));
    QVERIFY(b.waitForFinished(60000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    SettingsKey key(SettingsKey::Access::ReadOnly);
    QVERIFY(key.openKey(QStringLiteral("Shared"), false));
    const QStringList names = key.valueNames();
    QCOMPARE(names.size(), 1000);
    for (int i = 0; i < 500; ++i) {
        QCOMPARE(key.readInteger(QStringLiteral("A%1").arg(i)), i);
        QCOMPARE(key.readInteger(QStringLiteral("B%1").arg(i)), i);
    }
}

void tst_SettingsKey::killedWriterLosesNothingCommitted()
{
    for (int round = 0; round < 5; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(SETTINGS_WRITER), {"loop"});
        QVERIFY(writer.waitForStarted());
        int committed = -1;
        QElapsedTimer timer;
        timer.start();
        // The writer prints the index of each committed value on its own line. The test reads
        // lines until the index reaches 200 + 37 × round (200, 237, 274, 311, 348) or 30 s pass,
        // then kills the writer, so each round stops at a different point.
        while (committed < 200 + 37 * round && timer.elapsed() < 30000) {
            writer.waitForReadyRead(1000);
            while (writer.canReadLine())
                committed = writer.readLine().trimmed().toInt();
        }
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();
        // Lines the writer printed before the kill may still be buffered; the last one gives the
        // highest committed index, and every value up to it must read back as "value i".
        while (writer.canReadLine())
            committed = writer.readLine().trimmed().toInt();
        QVERIFY(committed > 0);
        SettingsKey key(SettingsKey::Access::ReadOnly);
        QVERIFY(key.openKey(QStringLiteral("Shared"), false));
        for (int i = 0; i <= committed; ++i)
            QCOMPARE(key.readString(QStringLiteral("Loop%1").arg(i)), QStringLiteral("value %1").arg(i));
    }
}

void tst_SettingsKey::damagedDatabaseIsMovedAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("journal");
    // 64 KiB of random bytes as the store and no journal.
    QTest::newRow("random bytes") << randomBytes(64 * 1024) << QByteArray();
    // The store never leaves an empty file behind when it creates one, so an empty file is a
    // store that lost its content, and its journal must not be thrown away with it.
    QTest::newRow("empty file with a journal") << QByteArray() << randomBytes(4096);
}

void tst_SettingsKey::damagedDatabaseIsMovedAside()
{
    // The store keeps one connection per database path, so pointing XDG_CONFIG_HOME at a
    // folder holding junk makes the next access meet the damage.
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, journal);
    QTemporaryDir config;
    const QString db = storeIn(config);
    QVERIFY(writeWhole(db, content));
    if (!journal.isEmpty())
        QVERIFY(writeWhole(db + QStringLiteral("-wal"), journal));
    ConfigHome home(config.path());
    QStringList damaged;
    // The handler receives the path the damaged file was moved to; it must be called once, and the
    // store must work again at once, as the write and read below show.
    SettingsKey::setDamageHandler([&](const QString &to) { damaged.append(to); });
    {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
        key.writeInteger(QStringLiteral("FnumLangue"), 1);
        QCOMPARE(key.readInteger(QStringLiteral("FnumLangue")), 1);
    }
    SettingsKey::setDamageHandler({});
    QCOMPARE(damaged.size(), 1);
    QVERIFY(QFileInfo::exists(damaged.first()));
    QCOMPARE(readWhole(damaged.first()), content);   // the damaged file is kept, not destroyed
    // The journal is moved along with the store, to the new name followed by "-wal", with its
    // bytes intact.
    if (!journal.isEmpty())
        QCOMPARE(readWhole(damaged.first() + QStringLiteral("-wal")), journal);
    // A new store now exists at the old path and holds the value just written.
    QVERIFY(QFileInfo(db).size() > 0);
}

void tst_SettingsKey::firstStartsAtOnceSeeNoDamage()
{
    // Several instances starting together on a folder without a store: each may be the one
    // that creates it, and none may take another's store in the making for a damaged one.
    for (int round = 0; round < 4; ++round) {
        QTemporaryDir config;
        const QString folder = QFileInfo(storeIn(config)).absolutePath();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int i = 0; i < 4; ++i) {
            auto writer = std::make_unique<QProcess>();
            writer->setProcessEnvironment(env);
            // Four writers with prefixes "P0_" to "P3_", 20 values each, all against the same
            // empty folder.
            writer->start(QStringLiteral(SETTINGS_WRITER), {"batch", QStringLiteral("P%1_").arg(i), "20"});
            writers.push_back(std::move(writer));
        }
        for (auto &writer : writers) {
            QVERIFY(writer->waitForFinished(60000));
            QCOMPARE(writer->exitCode(), 0);
        }
        const QStringList left = QDir(folder).entryList(QDir::Files);
        // Any file whose name contains "damaged" would mean one writer moved aside a store that
        // another was still creating.
        QVERIFY2(left.filter(QStringLiteral("damaged")).isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        ConfigHome home(config.path());
        SettingsKey key(SettingsKey::Access::ReadOnly);
        QVERIFY(key.openKey(QStringLiteral("Shared"), false));
        // 4 writers × 20 values = 80, so no writer's values were lost.
        QCOMPARE(key.valueNames().size(), 80);
    }
}

void tst_SettingsKey::readOnlyFolder_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("damaged store") << true;
    QTest::newRow("healthy store") << false;
}

void tst_SettingsKey::readOnlyFolder()
{
    // A store in a folder the program cannot write: a damaged one cannot be moved aside, so
    // the settings stay unavailable for the run, the user is told once, nothing loops; a
    // healthy one is never taken for damage.
    QFETCH(bool, damaged);
    QTemporaryDir config;
    const QString db = storeIn(config);
    if (damaged) {
        QVERIFY(writeWhole(db, randomBytes(64 * 1024)));
    } else {
        // The healthy store is created and written first; pointing XDG_CONFIG_HOME elsewhere and
        // touching the store there closes it, so the access after the folder becomes read-only has
        // to open it again.
        QTemporaryDir elsewhere;
        ConfigHome home(config.path());
        SettingsKey key(SettingsKey::Access::ReadWrite);
        QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
        key.writeInteger(QStringLiteral("FnumLangue"), 1);
        ConfigHome away(elsewhere.path());   // the next access leaves the store closed
        SettingsKey other(SettingsKey::Access::ReadOnly);
        other.keyExists(QStringLiteral("Preferences"));
    }
    // Contents and file list are taken before the folder turns read-only, to prove afterwards that
    // nothing was written, moved or created.
    const QByteArray before = readWhole(db);
    const QStringList filesBefore = QDir(QFileInfo(db).absolutePath()).entryList(QDir::Files);
    ReadOnlyFolder readOnly(QFileInfo(db).absolutePath());
    QVERIFY(readOnly.isReady());

    ConfigHome home(config.path());
    QStringList told;
    QStringList shown;
    SettingsKey::setDamageHandler([&](const QString &to) { told.append(to); });
    setSettingsErrorSink([&](const QString &m) { shown.append(m); });
    // Twenty guarded steps: a report repeated at each step would show up as twenty entries instead
    // of one.
    for (int step = 0; step < 20; ++step) {
        settingsGuard([&] {
            SettingsKey key(SettingsKey::Access::ReadOnly);
            if (key.openKey(QStringLiteral("Preferences"), false))
                key.readInteger(QStringLiteral("FnumLangue"));
        });
    }
    bool writable = false;
    settingsGuard([&] {
        SettingsKey writer(SettingsKey::Access::ReadWrite);
        writable = writer.openKey(QStringLiteral("Preferences"), true);
    });
    SettingsKey::setDamageHandler({});
    setSettingsErrorSink({});

    QCOMPARE(readWhole(db), before);   // nothing moved, nothing written
    QCOMPARE(QDir(QFileInfo(db).absolutePath()).entryList(QDir::Files), filesBefore);
    if (damaged) {
        QCOMPARE(told, QStringList{QString()});   // once, and nothing was moved aside
        // For a damaged store the damage handler is the only report; the error sink shows nothing.
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
        QVERIFY(!writable);
        SettingsKey reader(SettingsKey::Access::ReadOnly);
        // The store stays unavailable for the run: opening fails, reads throw, and a guarded
        // delete fails.
        QVERIFY(!reader.openKey(QStringLiteral("Preferences"), false));
        QVERIFY(!reader.keyExists(QStringLiteral("Preferences")));
        QVERIFY_THROWS_EXCEPTION(SettingsError, reader.readInteger(QStringLiteral("FnumLangue")));
        QVERIFY(!settingsGuard([] { SettingsKey(SettingsKey::Access::ReadWrite).deleteKey(QStringLiteral("Preferences")); }));
    } else {
        // Never taken for damage; the store that cannot be opened is told once for the run,
        // not at every guarded step, and every step keeps its defaults.
        QVERIFY(told.isEmpty());
        // The healthy store that cannot be opened gives one message for the whole run.
        QCOMPARE(shown, QStringList{QStringLiteral("Erreur de lecture du registre")});
        QVERIFY(!writable);
    }
}

void tst_SettingsKey::workerErrorIsShownOnTheAppThread()
{
    QList<QThread *> sinkThreads;
    // The sink records the thread it runs on; the worker's read throws because no key was opened.
    setSettingsErrorSink([&](const QString &) { sinkThreads.append(QThread::currentThread()); });
    bool ok = true;
    std::thread worker([&ok] {
        ok = settingsGuard([] {
            SettingsKey key(SettingsKey::Access::ReadOnly);
            key.readInteger(QStringLiteral("no key open"));
        });
    });
    worker.join();
    QVERIFY(!ok);
    // Right after join the sink has not run, since nothing is shown from the worker; QTRY_COMPARE
    // processes events until the message arrives, and it must arrive on the test's own thread.
    QVERIFY(sinkThreads.isEmpty());   // nothing was shown from the worker
    QTRY_COMPARE(sinkThreads.size(), 1);
    QCOMPARE(sinkThreads.first(), QThread::currentThread());
    setSettingsErrorSink({});
}

RV_TEST_MAIN_CORE(tst_SettingsKey)
#include "tst_settingskey.moc"

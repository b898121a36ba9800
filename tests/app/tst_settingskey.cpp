#include "SettingsKey.h"
#include "TestEnv.h"

#include <QProcess>
#include <QSignalSpy>

#include <csignal>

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
    void damagedDatabaseIsMovedAside();
};

void tst_SettingsKey::init()
{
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
    key.writeInteger(QStringLiteral("checkzip.CHECKED"), 0);
    key.writeString(QStringLiteral("ÉCOLE"), QStringLiteral("a"));
    QCOMPARE(key.valueNames(), QStringList({QStringLiteral("CheckZIP.Checked"), QStringLiteral("ÉCOLE")}));
    QCOMPARE(key.readInteger(QStringLiteral("CHECKZIP.checked")), 0);
    QCOMPARE(key.readString(QStringLiteral("école")), QStringLiteral("a"));   // beyond ASCII too
    SettingsKey other(SettingsKey::Access::ReadOnly);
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
    if (asInteger)
        QVERIFY_THROWS_EXCEPTION(SettingsError, key.readInteger(name));
    else
        QVERIFY_THROWS_EXCEPTION(SettingsError, key.readString(name));
}

void tst_SettingsKey::readOnlyAccess()
{
    SettingsKey reader(SettingsKey::Access::ReadOnly);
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
    const bool ok = settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        key.openKey(QStringLiteral("T"), true);
        key.writeInteger(QStringLiteral("a"), 5);
        readBefore = key.readInteger(QStringLiteral("a"));
        key.readInteger(QStringLiteral("missing"));
        readBefore = -1;
    });
    setSettingsErrorSink({});
    QVERIFY(!ok);
    QCOMPARE(readBefore, 5);
    QCOMPARE(shown, QStringList{QStringLiteral("Erreur de lecture du registre")});
}

void tst_SettingsKey::concurrentWriters()
{
    QProcess a, b;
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
        while (committed < 200 + 37 * round && timer.elapsed() < 30000) {
            writer.waitForReadyRead(1000);
            while (writer.canReadLine())
                committed = writer.readLine().trimmed().toInt();
        }
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();
        while (writer.canReadLine())
            committed = writer.readLine().trimmed().toInt();
        QVERIFY(committed > 0);
        SettingsKey key(SettingsKey::Access::ReadOnly);
        QVERIFY(key.openKey(QStringLiteral("Shared"), false));
        for (int i = 0; i <= committed; ++i)
            QCOMPARE(key.readString(QStringLiteral("Loop%1").arg(i)), QStringLiteral("value %1").arg(i));
    }
}

void tst_SettingsKey::damagedDatabaseIsMovedAside()
{
    // The store keeps one connection per database path, so pointing XDG_CONFIG_HOME at a
    // folder holding junk makes the next access meet the damage.
    QTemporaryDir config;
    const QString db = config.path() + QStringLiteral("/Veltrane/Ravendole/settings.db");
    QDir().mkpath(QFileInfo(db).absolutePath());
    QFile junk(db);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->generate());
    junk.write(bytes);
    junk.close();

    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QStringList damaged;
    SettingsKey::setDamageHandler([&](const QString &to) { damaged.append(to); });
    {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        QVERIFY(key.openKey(QStringLiteral("Preferences"), true));
        key.writeInteger(QStringLiteral("FnumLangue"), 1);
        QCOMPARE(key.readInteger(QStringLiteral("FnumLangue")), 1);
    }
    qputenv("XDG_CONFIG_HOME", saved);
    SettingsKey::setDamageHandler({});
    QCOMPARE(damaged.size(), 1);
    QFile aside(damaged.first());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), bytes);   // the damaged file is kept, not destroyed
}

RV_TEST_MAIN_CORE(tst_SettingsKey)
#include "tst_settingskey.moc"

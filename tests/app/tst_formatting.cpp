/*
 * Tests the text helpers: byte sizes with unit words taken from the application's language file or
 * passed in directly, grouped counts, version strings packed into 64-bit numbers, the executable's
 * version, drive queries and user folder lookup. initTestCase installs a small language file that
 * holds only the size units, and cleanupTestCase removes it again. One test swaps the locale for
 * its own run and puts it back.
 */
#include "Formatting.h"
#include "LanguageFile.h"
#include "TestEnv.h"

class tst_Formatting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void formatSize_data();
    void formatSize();
    void formatSizeWithoutLanguage();
    void bytesWordAgreesWithTheCount_data();
    void bytesWordAgreesWithTheCount();
    void formatCount_data();
    void formatCount();
    void parseVersion_data();
    void parseVersion();
    void exeFileVersion();
    void drives();
    void specialFolders();

private:
    LanguageFile m_language;
};

void tst_Formatting::initTestCase()
{
    // Only the five unit words are defined, which is enough for every FormatSize row.
    m_language.parse("[FenetrePrincipale]\nSTR_FILE_SIZE_IN_BT=octets\nSTR_FILE_SIZE_IN_KB=Ko\n"
                     "STR_FILE_SIZE_IN_MB=Mo\nSTR_FILE_SIZE_IN_GB=Go\nSTR_FILE_SIZE_IN_TB=To\n");
    setAppLanguageFile(&m_language);
}

// Clearing the pointer keeps the global from pointing at the member once the test object is gone.
void tst_Formatting::cleanupTestCase() { setAppLanguageFile(nullptr); }

void tst_Formatting::formatSize_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << quint64(0) << "0 octets";
    // Sizes stay in bytes up to and including 1024; 1025 already shows as 1,00 Ko.
    QTest::newRow("1024 stays in bytes") << quint64(1024) << "1024 octets";
    QTest::newRow("1025") << quint64(1025) << "1,00 Ko";
    QTest::newRow("1536") << quint64(1536) << "1,50 Ko";
    // A value never shows as 1024,00 of a unit: the rounded value picks the unit.
    QTest::newRow("1023,99 Ko stays") << quint64(1048565) << "1023,99 Ko";
    // 1048571 / 1024 = 1023.9951, which rounds to 1024,00 and so moves up to 1,00 Mo; 1048565
    // gives 1023.9893 and stays.
    QTest::newRow("1023,995 Ko rounds to 1,00 Mo") << quint64(1048571) << "1,00 Mo";
    QTest::newRow("2^20 is 1,00 Mo") << (quint64(1) << 20) << "1,00 Mo";
    QTest::newRow("2^20+1") << (quint64(1) << 20) + 1 << "1,00 Mo";
    QTest::newRow("2^30-1 is 1,00 Go") << (quint64(1) << 30) - 1 << "1,00 Go";
    QTest::newRow("2^30 is 1,00 Go") << (quint64(1) << 30) << "1,00 Go";
    QTest::newRow("1023,99 Mo stays") << quint64(1073730863) << "1023,99 Mo";
    QTest::newRow("2^40-1 is 1,00 To") << (quint64(1) << 40) - 1 << "1,00 To";
    // No language key exists for units past To, yet they still appear, so the EiB and PiB suffixes
    // are fixed.
    QTest::newRow("2^60 is 1,00 EiB") << (quint64(1) << 60) << "1,00 EiB";
    // 5 Go plus 5368709 bytes, just under 0.005 Go, still rounds to 5,00.
    QTest::newRow("rounding") << quint64(1073741824ULL * 5 + 5368709) << "5,00 Go";
    QTest::newRow("2^40+1") << (quint64(1) << 40) + 1 << "1,00 To";
    QTest::newRow("2^50+1") << (quint64(1) << 50) + 1 << "1,00 PiB";
    QTest::newRow("2^60+1") << (quint64(1) << 60) + 1 << "1,00 EiB";
    // 2^64 - 1 is just under 16 EiB and rounds to 16,00.
    QTest::newRow("max") << std::numeric_limits<quint64>::max() << "16,00 EiB";
}

void tst_Formatting::formatSize()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FormatSize(bytes), text);
}

void tst_Formatting::formatSizeWithoutLanguage()
{
    // With no language file the unit words below EiB are empty, which leaves the number and a
    // space.
    QCOMPARE(FormatSize(1025, nullptr), QStringLiteral("1,00 "));
    QCOMPARE(FormatSize((quint64(1) << 60) + 1, nullptr), QStringLiteral("1,00 EiB"));
}

void tst_Formatting::bytesWordAgreesWithTheCount_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<bool>("singularWord");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    // French uses the singular for 0 and 1, English only for 1.
    QTest::newRow("French 0") << true << true << quint64(0) << "0 octet";
    QTest::newRow("French 1") << true << true << quint64(1) << "1 octet";
    QTest::newRow("French 2") << true << true << quint64(2) << "2 octets";
    QTest::newRow("English 0") << false << true << quint64(0) << "0 bytes";
    QTest::newRow("English 1") << false << true << quint64(1) << "1 byte";
    // A file without the singular keeps the one word it has.
    QTest::newRow("no singular in the file") << true << false << quint64(1) << "1 octets";
}

void tst_Formatting::bytesWordAgreesWithTheCount()
{
    QFETCH(bool, french);
    QFETCH(bool, singularWord);
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    // The locale is restored before QCOMPARE, because a failing comparison returns from the test
    // and would leave the next rows in the wrong language.
    const QLocale before = AppFormatSettings().locale;
    setAppLocale(QLocale(french ? QLocale::French : QLocale::English));
    SizeWords words{french ? QStringLiteral("octets") : QStringLiteral("bytes"), QStringLiteral("K"), QStringLiteral("M"),
                    QStringLiteral("G"), QStringLiteral("T"), french ? QStringLiteral("octet") : QStringLiteral("byte")};
    // An empty singular makes FormatSize fall back to the plural word.
    if (!singularWord)
        words.byte.clear();
    const QString shown = FormatSize(bytes, words);
    setAppLocale(before);
    QCOMPARE(shown, text);
}

void tst_Formatting::formatCount_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("999") << qint64(999) << "999";
    QTest::newRow("1000") << qint64(1000) << "1.000";
    QTest::newRow("1234") << qint64(1234) << "1.234";
    QTest::newRow("123456") << qint64(123456) << "123.456";
    QTest::newRow("1234567") << qint64(1234567) << "1.234.567";
    // Negative counts come back without group separators.
    QTest::newRow("negative") << qint64(-5000) << "-5000";
    QTest::newRow("max") << std::numeric_limits<qint64>::max() << "9.223.372.036.854.775.807";
}

void tst_Formatting::formatCount()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(FormatCount(count), text);
}

void tst_Formatting::parseVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    // Packs four 16-bit parts into one number, highest part first, so versions compare as plain
    // integers.
    const auto v = [](quint64 a, quint64 b, quint64 c, quint64 d) {
        return qint64((a << 48) | (b << 32) | (c << 16) | d);
    };
    QTest::newRow("two parts") << "2.1" << v(2, 1, 0, 0);
    QTest::newRow("four parts") << "2.1.0.5" << v(2, 1, 0, 5);
    QTest::newRow("line break after") << "2.1.0.5\r\n" << v(2, 1, 0, 5);
    QTest::newRow("leading blanks") << "   3.0.1" << v(3, 0, 1, 0);
    // Each part keeps only its low 16 bits: 65537 becomes 1.
    QTest::newRow("truncated to 16 bits") << "65537.1" << v(1, 1, 0, 0);
    QTest::newRow("fifth part ignored") << "1.2.3.4.5" << v(1, 2, 3, 4);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("not a number") << "abc" << qint64(0);
}

void tst_Formatting::parseVersion()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(ParseVersion(text), value);
    // The comparisons the update check makes.
    QVERIFY(ParseVersion("2.0.9.9") < ParseVersion("2.1"));
    // A trailing line break must not make a version read as newer.
    QVERIFY(!(ParseVersion("2.1.0.5") < ParseVersion("2.1.0.5\n")));
}

void tst_Formatting::exeFileVersion()
{
    QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(ExeFileVersion()).hasMatch());
}

void tst_Formatting::drives()
{
    // A path that does not exist gives bus type 0 and an empty file system name.
    QCOMPARE(DriveBusType("/nonexistent/volume"), 0);
    QVERIFY(DriveFileSystem("/nonexistent/volume").isEmpty());
    QVERIFY(!DriveFileSystem("/").isEmpty());
    QCOMPARE(BusTypeText(7), QStringLiteral("USB"));
    QCOMPARE(BusTypeText(11), QStringLiteral("SATA"));
    QCOMPARE(BusTypeText(17), QStringLiteral("NVMe"));
    QVERIFY(BusTypeText(0).isEmpty());   // the unknown text comes from the language file
}

void tst_Formatting::specialFolders()
{
    const QString home = qEnvironmentVariable("HOME");
    QCOMPARE(AppDataFolder(), qEnvironmentVariable("XDG_DATA_HOME") + "/Veltrane/Ravendole/");
    QCOMPARE(SpecialFolderPath(CSIDL_PROFILE), home);
    // This lookup runs before the file below is written, so it sees no templates entry.
    QVERIFY(SpecialFolderPath(CSIDL_TEMPLATES).isEmpty());   // no user-dirs.dirs: not set
    QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));
    QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs");
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // $HOME is expanded in the value. A value that is only the home folder counts as unset.
    dirs.write("XDG_TEMPLATES_DIR=\"$HOME/Modèles\"\nXDG_MUSIC_DIR=\"$HOME/\"\n");
    dirs.close();
    QCOMPARE(SpecialFolderPath(CSIDL_TEMPLATES), home + QStringLiteral("/Modèles"));
    QVERIFY(SpecialFolderPath(CSIDL_MYMUSIC).isEmpty());   // the home folder means "not set"
    // An id with no mapping gives an empty path.
    QVERIFY(SpecialFolderPath(0x7777).isEmpty());
}

RV_TEST_MAIN_CORE(tst_Formatting)
#include "tst_formatting.moc"

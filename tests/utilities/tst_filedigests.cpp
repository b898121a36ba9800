/*
 * Tests the file digest reader against fixed messages, an in-memory computation, the system's
 * md5sum and sha512sum, failing paths and cancellation, and checks how a pasted digest is matched.
 * Files are written under the temporary directory with writeFile and read back through
 * computeFileDigests, which takes an encoded path, a cancel flag and optionally a progress
 * callback. Digests are compared as upper-case hex strings.
 */
#include "FileDigests.h"
#include "TestEnv.h"

#include <QProcess>
#include <QRandomGenerator>

#include <sys/stat.h>

class tst_FileDigests : public QObject
{
    Q_OBJECT
private slots:
    void knownMessages_data();
    void knownMessages();
    void largeFileMatchesSystemTools();
    void failuresNameTheFile_data();
    void failuresNameTheFile();
    void cancelStopsWithoutDigests();
    void comparesPastedDigest_data();
    void comparesPastedDigest();
};

namespace {

QString writeFile(const QString &name, const QByteArray &content)
{
    // Each caller reuses one fixed name in the temporary directory, so a file left by an earlier
    // run is overwritten. A failed open or a short write aborts the whole test run.
    const QString path = QDir::tempPath() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString toolDigest(const QString &tool, const QString &path)
{
    QProcess p;
    p.start(tool, {path});
    // Waits up to two minutes. A tool that is missing, times out or exits with an error yields an
    // empty string, which then fails the comparison.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    // The tools print the hex digest in lower case, followed by a space and the file name, so the
    // first field is taken and upper-cased.
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0).toUpper();
}

// A flag that is never set, for calls that must run to completion.
const std::atomic<bool> kNoCancel{false};

} // namespace

void tst_FileDigests::knownMessages_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("crc32");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<QString>("sha512");
    QTest::newRow("empty file") << QByteArray() << "00000000" << "D41D8CD98F00B204E9800998ECF8427E"
        << "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E";
    QTest::newRow("123456789") << QByteArray("123456789") << "CBF43926" << "25F9E794323B453885F5181F1B624D0B"
        << "D9E6762DD1C8EAF6D61B3C6192FC408D4D6D5F1176D0C29169BC24E71C3F274AD27FCD5811B313D681F7E55EC02D73D499C95455B6B5BB503ACF574FBA8FFE85";
    // Longer than one block of the reader, not a multiple of it: the ring's wrap and tail.
    QByteArray big(9 * (1 << 20) + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4099);
    // The expected values come from hashing the buffer in memory, so this row checks that reading
    // through the file gives the same digests, not that they match fixed values.
    const FileDigests inMemory = computeDigests(big);
    QTest::newRow("9 MiB + 17, across the ring") << big << inMemory.crc32 << inMemory.md5 << inMemory.sha512;
}

void tst_FileDigests::knownMessages()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, crc32);
    QFETCH(QString, md5);
    QFETCH(QString, sha512);
    const QString path = writeFile(QStringLiteral("known"), content);
    const FileDigests d = computeFileDigests(QFile::encodeName(path), kNoCancel);
    QVERIFY2(d.ok, qPrintable(d.error));
    QCOMPARE(d.bytes, qint64(content.size()));
    QCOMPARE(d.crc32, crc32);
    QCOMPARE(d.md5, md5);
    QCOMPARE(d.sha512, sha512);
}

void tst_FileDigests::largeFileMatchesSystemTools()
{
    // 100 MB of random bytes against the system's own tools, with progress reported as it goes.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    const QString path = QDir::tempPath() + QStringLiteral("/large");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 100; ++i) {
            // fillRange writes whole 32-bit words, so a count of chunk.size() / 4 covers the 1 MiB
            // buffer exactly.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            QCOMPARE(file.write(chunk), chunk.size());
        }
    }
    qint64 lastDone = -1;
    qint64 lastTotal = 0;
    bool ordered = true;
    const FileDigests d = computeFileDigests(QFile::encodeName(path), kNoCancel, [&](qint64 done, qint64 total) {
        // Progress must strictly increase and never pass the total. A single bad report leaves
        // ordered false for the rest of the run.
        ordered = ordered && done > lastDone && done <= total;
        lastDone = done;
        lastTotal = total;
    });
    QVERIFY2(d.ok, qPrintable(d.error));
    QVERIFY(ordered);
    QCOMPARE(d.md5, toolDigest(QStringLiteral("md5sum"), path));
    QCOMPARE(d.sha512, toolDigest(QStringLiteral("sha512sum"), path));
    QFile::remove(path);
}

void tst_FileDigests::failuresNameTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<char>("kind");   // f: nothing made, d: a folder, p: a named pipe
    QTest::newRow("missing file") << "absent" << 'f';
    QTest::newRow("a folder") << "folder" << 'd';
    // Opening a named pipe for reading blocks until a writer appears, so this row also requires
    // the reader not to wait for one.
    QTest::newRow("a named pipe, never opened for reading by anyone") << "pipe" << 'p';
}

void tst_FileDigests::failuresNameTheFile()
{
    QFETCH(QString, name);
    QFETCH(char, kind);
    const QString path = QDir::tempPath() + QLatin1Char('/') + name;
    if (kind == 'd')
        QVERIFY(QDir().mkpath(path));
    if (kind == 'p')
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const FileDigests d = computeFileDigests(QFile::encodeName(path), kNoCancel);
    QVERIFY(!d.ok);
    QVERIFY(!d.cancelled);
    // The error text must contain the full path, whichever kind of failure occurred.
    QVERIFY2(d.error.contains(path), qPrintable(d.error));
    QVERIFY(d.md5.isEmpty());
}

void tst_FileDigests::cancelStopsWithoutDigests()
{
    const QString path = writeFile(QStringLiteral("cancelled"), QByteArray(4 << 20, 'x'));
    // The flag is set before the call, so the reader must notice it before finishing even this 4
    // MiB file. It must then report cancellation rather than an error.
    std::atomic<bool> cancel{true};
    const FileDigests d = computeFileDigests(QFile::encodeName(path), cancel);
    QVERIFY(d.cancelled);
    QVERIFY(!d.ok);
    QVERIFY(d.crc32.isEmpty() && d.sha512.isEmpty());
}

void tst_FileDigests::comparesPastedDigest_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("match");
    QTest::newRow("crc lower case") << "cbf43926" << "CRC32";
    // Case and blanks in the pasted text are ignored. The result names the algorithm whose digest
    // matches, or is empty when none does.
    QTest::newRow("md5 with blanks") << " 25f9e794 323b4538 85f5181f 1b624d0b " << "MD5";
    QTest::newRow("sha-512") << "d9e6762dd1c8eaf6d61b3c6192fc408d4d6d5f1176d0c29169bc24e71c3f274ad27fcd5811b313d681f7e55ec02d73d499c95455b6b5bb503acf574fba8ffe85" << "SHA-512";
    QTest::newRow("one digit off") << "CBF43927" << "";
    // An empty paste matches no algorithm.
    QTest::newRow("empty") << "" << "";
}

void tst_FileDigests::comparesPastedDigest()
{
    QFETCH(QString, pasted);
    QFETCH(QString, match);
    QCOMPARE(matchingDigest(computeDigests("123456789"), pasted), match);
}

RV_TEST_MAIN_CORE(tst_FileDigests)
#include "tst_filedigests.moc"

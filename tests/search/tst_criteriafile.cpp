/*
 * Tests the loading and saving of criteria files. loadCriteriaFile reads a file into a
 * CriteriaText that holds its lines and the detected TextEncoding. saveCriteriaFile writes lines
 * in a chosen encoding, and encodeCriteria and decodeCriteria do the same work on bytes. Each
 * data-driven test writes bytes into a QTemporaryDir, loads them back, and compares both the lines
 * and the reported encoding. The round-trip rows also check the leading bytes of the saved file
 * before loading it, so a save that lost its mark or byte order fails even if the loader still
 * guessed right.
 */
#include "CriteriaFile.h"
#include "TestEnv.h"

#include <QStringEncoder>

class tst_CriteriaFile : public QObject
{
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void roundTripKeepsTheEncoding_data();
    void roundTripKeepsTheEncoding();
    void textOutsideCp1252IsNotLost();
    void loadFailureLeavesNothing();
};

namespace {
// These are the expected lines shared by the decoding rows and the round trip. The second line
// holds letters and a symbol outside ASCII, so every encoding must carry non-ASCII text.
const QStringList kLines{QStringLiteral("*.tmp; *.bak"), QStringLiteral("résumé; *.€")};
}

void tst_CriteriaFile::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("encoding");
    // Encoders built with default flags write no byte order mark, so each row prepends its own
    // mark and detection rests on exactly those leading bytes.
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    const QString text = QStringLiteral("*.tmp; *.bak\r\nrésumé; *.€\r\n");
    QTest::newRow("UTF-16LE with mark") << (QByteArray("\xFF\xFE") + QByteArray(le.encode(text))) << kLines
                                        << int(TextEncoding::Utf16LE);
    QTest::newRow("UTF-16BE with mark") << (QByteArray("\xFE\xFF") + QByteArray(be.encode(text))) << kLines
                                        << int(TextEncoding::Utf16BE);
    QTest::newRow("UTF-8 with mark") << (QByteArray("\xEF\xBB\xBF") + text.toUtf8()) << kLines << int(TextEncoding::Utf8Bom);
    QTest::newRow("UTF-8 without mark") << text.toUtf8() << kLines << int(TextEncoding::Utf8);
    // This row has no mark and bytes that are not valid UTF-8, yet it must still decode to kLines
    // and report Windows-1252.
    QTest::newRow("Windows-1252") << QByteArray("*.tmp; *.bak\r\nr\xe9sum\xe9; *.\x80\r\n") << kLines
                                  << int(TextEncoding::Windows1252);
    // A lone LF, a lone CR and a missing final break all split into the same lines, with no empty
    // line left at the end.
    QTest::newRow("LF and no final break") << QByteArray("a\nb") << QStringList{"a", "b"} << int(TextEncoding::Utf8);
    QTest::newRow("CR only") << QByteArray("a\rb\r") << QStringList{"a", "b"} << int(TextEncoding::Utf8);
    // A trailing Ctrl-Z (0x1A) is dropped whether it follows the last break or the last line, and
    // the expected encoding is the same as without it.
    QTest::newRow("Ctrl-Z after the last break") << QByteArray("*.tmp; *.bak\r\nr\xe9sum\xe9; *.\x80\r\n\x1a") << kLines
                                                 << int(TextEncoding::Windows1252);
    QTest::newRow("Ctrl-Z after the last line") << QByteArray("a\r\nb\x1a") << QStringList{"a", "b"}
                                                << int(TextEncoding::Utf8);
    // An empty file still loads successfully, with no lines and UTF-8 reported.
    QTest::newRow("empty file") << QByteArray() << QStringList{} << int(TextEncoding::Utf8);
}

void tst_CriteriaFile::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(int, encoding);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    CriteriaText loaded;
    QString error;
    QVERIFY(loadCriteriaFile(path, &loaded, &error));
    QCOMPARE(loaded.lines, lines);
    // Encodings travel through the test data as int and are cast back to int for the comparison.
    QCOMPARE(int(loaded.encoding), encoding);
}

void tst_CriteriaFile::roundTripKeepsTheEncoding_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("head");
    // Only a prefix of the saved bytes is checked: the mark, byte order and line break that each
    // encoding must produce.
    QTest::newRow("UTF-8") << int(TextEncoding::Utf8) << QByteArray("*.tmp; *.bak\r\nr\xc3\xa9");
    QTest::newRow("UTF-8 mark") << int(TextEncoding::Utf8Bom) << QByteArray("\xEF\xBB\xBF*.tmp");
    // The explicit length of 6 keeps the embedded NUL bytes, which the char-pointer constructor
    // would stop at.
    QTest::newRow("UTF-16LE") << int(TextEncoding::Utf16LE) << QByteArray("\xFF\xFE*\0.\0", 6);
    QTest::newRow("UTF-16BE") << int(TextEncoding::Utf16BE) << QByteArray("\xFE\xFF\0*\0.", 6);
    // For Windows-1252 the head covers both lines and the final CRLF, so every character is
    // checked in its single-byte form.
    QTest::newRow("Windows-1252") << int(TextEncoding::Windows1252) << QByteArray("*.tmp; *.bak\r\nr\xe9sum\xe9; *.\x80\r\n");
}

void tst_CriteriaFile::roundTripKeepsTheEncoding()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, head);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.txt"));
    QString error;
    QVERIFY(saveCriteriaFile(path, kLines, TextEncoding(encoding), &error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // On failure, the message shows the saved bytes in hex.
    QVERIFY2(bytes.startsWith(head), bytes.toHex().constData());
    CriteriaText loaded;
    QVERIFY(loadCriteriaFile(path, &loaded, &error));
    QCOMPARE(loaded.lines, kLines);
    QCOMPARE(int(loaded.encoding), encoding);
}

void tst_CriteriaFile::textOutsideCp1252IsNotLost()
{
    TextEncoding used;
    // Windows-1252 cannot hold this text, so the bytes are written as UTF-8 with a mark instead,
    // and 'used' reports the encoding actually written.
    const QByteArray bytes = encodeCriteria({QStringLiteral("日本.txt")}, TextEncoding::Windows1252, &used);
    QCOMPARE(used, TextEncoding::Utf8Bom);
    QCOMPARE(decodeCriteria(bytes).lines, QStringList{QStringLiteral("日本.txt")});
}

void tst_CriteriaFile::loadFailureLeavesNothing()
{
    CriteriaText loaded;
    // The lines are set beforehand so the test can see that a failed load leaves the caller's
    // CriteriaText untouched; the error must also name the path.
    loaded.lines = QStringList{QStringLiteral("kept")};
    QString error;
    QVERIFY(!loadCriteriaFile(QStringLiteral("/nonexistent/q.txt"), &loaded, &error));
    QVERIFY(error.contains(QStringLiteral("/nonexistent/q.txt")));
    QCOMPARE(loaded.lines, QStringList{QStringLiteral("kept")});
}

RV_TEST_MAIN_CORE(tst_CriteriaFile)
#include "tst_criteriafile.moc"

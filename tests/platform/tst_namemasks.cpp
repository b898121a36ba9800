/*
 * Checks NameMasks, which matches file names against masks where only "*" and "?" are wildcards
 * and letter case is ignored. A filter is split on ";" into trimmed pieces, and line breaks inside
 * a piece stay in it. With the automatic wildcard on, "readme" becomes "*readme*" and so matches
 * anywhere in a name. The filter slot tries each row on the name as text and again on its UTF-8
 * bytes, pieces checks the split itself, and a last slot checks names whose bytes are not valid
 * UTF-8.
 */
#include "NameMasks.h"
#include "TestEnv.h"

using rv::platform::NameMasks;

class tst_NameMasks : public QObject
{
    Q_OBJECT
private slots:
    void filter_data();
    void filter();
    void pieces_data();
    void pieces();
    void bytesThatAreNotUtf8();
};

void tst_NameMasks::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");

    QTest::newRow("suffix") << "*.bak" << "old.bak" << true;
    QTest::newRow("suffix is whole") << "*.bak" << "old.bak2" << false;
    QTest::newRow("case ignored") << "*.TEMP" << "x.temp" << true;
    QTest::newRow("case ignored, name upper") << "*.tmp" << "REPORT.TMP" << true;
    // Case folding goes beyond ASCII: accented capitals match their small letters.
    QTest::newRow("accented case") << "*.ÉTÉ" << "photo.été" << true;
    QTest::newRow("question is one char") << "*.BK?" << "a.bkx" << true;
    QTest::newRow("question needs a char") << "*.BK?" << "a.bk" << false;
    // "?" takes one code point, so "é", two bytes in UTF-8, is still one character for the byte
    // overload.
    QTest::newRow("question counts code points") << "?.txt" << "é.txt" << true;
    QTest::newRow("two questions") << "*.~??" << "f.~ab" << true;
    QTest::newRow("literal dollars") << "*.$$$" << "setup.$$$" << true;
    QTest::newRow("mid question") << "*.?$?" << "x.a$b" << true;
    QTest::newRow("star inside") << "0*.NCH" << "0abc.nch" << true;
    QTest::newRow("star inside, wrong start") << "0*.NCH" << "1abc.nch" << false;
    QTest::newRow("prefix") << "chklist*" << "CHKLIST.MS" << true;
    // The final "*c" must end at the name's last character, so the stars have to give back
    // characters. For "xaybzbc" the last star takes "zb" and the mask's c meets the final c.
    QTest::newRow("backtracking") << "*a*b*c" << "xaybzbc" << true;
    // The letters a, b, c still appear in order, but the name ends in "d", so no split of the
    // stars puts the mask's last "c" at the end.
    QTest::newRow("backtracking fails") << "*a*b*c" << "xaybzbcd" << false;
    // A mask ending in "*." matches a name with no dot, or one whose only dot is last, but not a
    // name with a dot inside.
    QTest::newRow("star dot: no dot") << "*." << "README" << true;
    QTest::newRow("star dot: dot inside") << "*." << "read.me" << false;
    QTest::newRow("star dot: trailing dot") << "*." << "name." << true;
    QTest::newRow("star dot star: no dot") << "*.*" << "Makefile" << true;
    QTest::newRow("star alone") << "*" << ".profile" << true;
    // The wrapped mask "*readme*" needs the letters together: "read_me" has them with a character
    // between.
    QTest::newRow("auto wildcard contains") << "readme" << "old_readme.txt" << true;
    QTest::newRow("auto wildcard case") << "readme" << "ReadMe.md" << true;
    QTest::newRow("auto wildcard absent") << "readme" << "read_me" << false;
    QTest::newRow("auto wildcard with dot") << "INDEX.DAT" << "index.dat.bak" << true;
    QTest::newRow("contains at the very end") << "*me*" << "readme" << true;
    QTest::newRow("contains, the whole name") << "*readme*" << "README" << true;
    // A match tried from the first "a" of "xaaab" breaks at the third character. Only a retry from
    // the next "a" finds "aab".
    QTest::newRow("contains after a false start") << "*aab*" << "xaaab" << true;
    QTest::newRow("contains, cut by the end") << "*mex*" << "readme" << false;
    QTest::newRow("contains, longer than the name") << "*readme*" << "read" << false;
    QTest::newRow("two masks on one line") << "*.txt;*.doc" << "a.doc" << true;
    QTest::newRow("blanks around masks") << "  *.txt ;\t*.doc  " << "a.doc" << true;
    // Only ";" separates masks, so "*.txt\r\n*.doc" is one mask with a line break inside, and it
    // matches neither name.
    QTest::newRow("two masks on two lines are one") << "*.txt\r\n*.doc" << "a.doc" << false;
    QTest::newRow("two masks on two lines, txt") << "*.txt\r\n*.doc" << "a.txt" << false;
    // Blanks and line breaks next to a separator are trimmed away, so here the two masks are
    // whole.
    QTest::newRow("line break around a separator") << "*.txt;\r\n*.doc" << "a.doc" << true;
    QTest::newRow("empty pieces") << ";; ;*.log;;" << "x.log" << true;
    // Separators and blanks alone leave no piece, and a filter with no piece matches nothing, like
    // the empty filter.
    QTest::newRow("only empty pieces") << " ; ;\r\n" << "x.log" << false;
    QTest::newRow("empty filter") << "" << "x" << false;
    QTest::newRow("default junk text") << "*.bak; *.tmp; *.$$$; *.~*;  INDEX.DAT; *.^*;" << "a.^x" << true;
    // Nothing but "*" and "?" is special: a pattern or expression syntax would read these.
    QTest::newRow("brackets are plain characters") << "[ab].txt" << "a.txt" << false;
    QTest::newRow("brackets match themselves") << "[ab].txt" << "x[ab].txt" << true;
    QTest::newRow("plus is plain") << "a+b*" << "aab.txt" << false;
    QTest::newRow("dot is plain") << "a.c*" << "abc.txt" << false;
    QTest::newRow("backslash is plain") << "*\\*" << "a\\b" << true;
    QTest::newRow("junk text, unrelated") << "*.bak; *.tmp; *.$$$; *.~*;  INDEX.DAT; *.^*;" << "notes.txt" << false;
}

void tst_NameMasks::filter()
{
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    const NameMasks masks(filter, true);
    QCOMPARE(masks.matches(name), matches);
    // The byte overload gets the UTF-8 encoding and must give the same answer, including the rows
    // where "?" meets a two-byte "é".
    QCOMPARE(masks.matches(name.toUtf8()), matches);
}

void tst_NameMasks::pieces_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("autoWildcard");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("trim and wildcards") << " readme ;*.tmp" << true << QStringList{"*readme*", "*.tmp"};
    QTest::newRow("no auto wildcard") << "readme" << false << QStringList{"readme"};
    // Control characters 0x01 and 0x7F are trimmed like the tab, and the empty piece after the
    // final ";" is dropped.
    QTest::newRow("control characters trimmed") << "\t\x01*.a\x7f;" << true << QStringList{"*.a"};
    QTest::newRow("line break kept inside") << "*.txt\r\n*.doc" << true << QStringList{"*.txt\r\n*.doc"};
}

void tst_NameMasks::pieces()
{
    QFETCH(QString, filter);
    QFETCH(bool, autoWildcard);
    QFETCH(QStringList, pieces);
    QCOMPARE(NameMasks(filter, autoWildcard).pieces(), pieces);
}

// Byte 0xE9 alone is not valid UTF-8. The name still matches "*.tmp", and "?" consumes that single
// byte in "caf?.tmp", so an undecodable byte counts as exactly one character.
void tst_NameMasks::bytesThatAreNotUtf8()
{
    const QByteArray latin1Name("caf\xe9.tmp");
    QVERIFY(NameMasks(QStringLiteral("*.tmp")).matches(latin1Name));
    // With the automatic wildcard off, the mask must cover the whole name rather than any part of
    // it.
    QVERIFY(NameMasks(QStringLiteral("caf?.tmp"), false).matches(latin1Name));
    QVERIFY(!NameMasks(QStringLiteral("*.bak")).matches(latin1Name));
}

RV_TEST_MAIN_CORE(tst_NameMasks)
#include "tst_namemasks.moc"

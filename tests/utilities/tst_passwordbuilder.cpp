#include "PasswordBuilder.h"
#include "TestEnv.h"

#include <cmath>

class tst_PasswordBuilder : public QObject
{
    Q_OBJECT
private slots:
    void separators_data();
    void separators();
    void everyCharacterEquallyLikely_data();
    void everyCharacterEquallyLikely();
    void rejectsBiasedWords();
    void strength_data();
    void strength();
};

void tst_PasswordBuilder::separators_data()
{
    // The random text is the alphabet in order so that every kept and every dropped character
    // shows in the result.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("16, 1: 8 - 7") << 16 << 1 << "ABCDEFGH-JKLMNOP";
    QTest::newRow("17, 1: 8 - 7 then the 17th") << 17 << 1 << "ABCDEFGH-JKLMNOPQ";
    QTest::newRow("16, 3: 4 4 4 1") << 16 << 3 << "ABCD-FGHI-KLMN-P";
    QTest::newRow("3, 5: five separators then the 3rd") << 3 << 5 << "-----C";
    QTest::newRow("100, 1") << 100 << 1 << QString();
}

void tst_PasswordBuilder::separators()
{
    QFETCH(int, length);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QString text;
    for (int i = 0; i < length; ++i)
        text += passgen::alphabet(2).at(i % 62);
    const QString result = passgen::withSeparators(text, QLatin1Char('-'), count);
    if (!expected.isEmpty())
        QCOMPARE(result, expected);
    QCOMPARE(result.size(), length + (length == 3 ? 3 : 0));   // "-----C": g = 0 keeps none
    QCOMPARE(result.count(QLatin1Char('-')), count);
}

void tst_PasswordBuilder::everyCharacterEquallyLikely_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("letters") << 0;
    QTest::newRow("digits") << 1;
    QTest::newRow("both") << 2;
}

void tst_PasswordBuilder::everyCharacterEquallyLikely()
{
    // Chi-square over 100,000 draws from the system generator. The bound is the 99.99 %
    // quantile for the alphabet's degrees of freedom (9, 51, 61): a fair draw fails it once
    // in 10,000 runs, a modulo bias or a missing character fails it every time.
    QFETCH(int, type);
    const QString letters = passgen::alphabet(type);
    const QString drawn = passgen::randomText(100000, letters, passgen::systemRandom());
    QHash<QChar, int> counts;
    for (QChar c : drawn)
        ++counts[c];
    QCOMPARE(counts.size(), letters.size());
    const double expected = 100000.0 / letters.size();
    double chi2 = 0;
    for (QChar c : letters)
        chi2 += std::pow(counts.value(c) - expected, 2) / expected;
    const double bound = type == 1 ? 33.7 : type == 0 ? 97.5 : 111.0;
    QVERIFY2(chi2 < bound, qPrintable(QStringLiteral("chi-square %1").arg(chi2)));
}

void tst_PasswordBuilder::rejectsBiasedWords()
{
    // 2^32 is not a multiple of 62: the top 2^32 mod 62 words would favour the first
    // characters and must be drawn again.
    const quint32 top = 0xffffffffu;
    QList<quint32> words{top, top - 1, 123};
    const passgen::RandomWords source = [&words] { return words.takeFirst(); };
    QCOMPARE(passgen::uniformIndex(62, source), 123u % 62);
    QVERIFY(words.isEmpty());
}

void tst_PasswordBuilder::strength_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("bits");
    QTest::newRow("10 digits") << "0123456789" << 1 << 10 * std::log2(10.0);
    QTest::newRow("separators do not count") << "ab-cd" << 2 << 4 * std::log2(62.0);
    QTest::newRow("empty") << "" << 0 << 0.0;
}

void tst_PasswordBuilder::strength()
{
    QFETCH(QString, password);
    QFETCH(int, type);
    QFETCH(double, bits);
    QCOMPARE(passgen::entropyBits(password, passgen::alphabet(type)), bits);
}

RV_TEST_MAIN_CORE(tst_PasswordBuilder)
#include "tst_passwordbuilder.moc"

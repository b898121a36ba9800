/*
 * Builds random passwords: makePassword takes the type's alphabet, draws each character through
 * uniformIndex from a RandomWords source, and can pass the text to withSeparators, which swaps
 * some characters for separators. entropyBits scores the result by counting only characters found
 * in the alphabet, so separators add nothing. The random source is a parameter throughout, so a
 * fixed sequence of words gives a repeatable password.
 */
#include "PasswordBuilder.h"

#include <QRandomGenerator>

#include <cmath>
#include <limits>

namespace passgen {

QString alphabet(int type)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    static const QString digits = QStringLiteral("0123456789");
    switch (type) {
    case 0:
        return letters;
    case 1:
        return digits;
    case 2:
        return letters + digits;
    default:
        return {};
    }
}

RandomWords systemRandom()
{
    // QRandomGenerator::system() reads the kernel's generator (getrandom): fit for secrets.
    return [] { return QRandomGenerator::system()->generate(); };
}

quint32 uniformIndex(quint32 count, const RandomWords &random)
{
    Q_ASSERT(count >= 1);
    // The largest multiple of 'count' that 2^32 holds: words at or above it are rejected so
    // that every remainder is equally likely.
    const quint64 span = quint64(std::numeric_limits<quint32>::max()) + 1;
    // For count 3, span % 3 is 1, so limit is 4294967295 and only the word 4294967295 itself is
    // drawn again; for count 1 no word is rejected and the result is always 0.
    const quint64 limit = span - span % count;
    for (;;) {
        const quint32 word = random();
        if (word < limit)
            return word % count;
    }
}

QString randomText(int length, const QString &alphabet, const RandomWords &random)
{
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text.append(alphabet.at(uniformIndex(quint32(alphabet.size()), random)));
    return text;
}

QString withSeparators(const QString &text, QChar separator, int count)
{
    const qsizetype length = text.size();
    // Trace "abcdefgh" with one separator: group 4, pieces start at 0 and 5, giving "abcd-fgh";
    // with "abcdefghi" and two separators the "i" is set aside, pieces start at 0, 4 and 8 (past
    // the 8-character work text, so empty), giving "abc-efg-i".
    const qsizetype group = length / (count + 1);
    const bool odd = length % 2 != 0;
    const QString work = odd ? text.left(length - 1) : text;
    QString result;
    for (int i = 0; i <= count; ++i) {
        if (i > 0)
            result.append(separator);
        const qsizetype start = i * (group + 1);
        if (start < work.size())
            result.append(work.mid(start, group));
    }
    if (odd)
        result.append(text.back());
    return result;
}

QString makePassword(int type, int length, QChar separator, int separatorCount, const RandomWords &random)
{
    const QString letters = alphabet(type);
    // Keeps an empty alphabet away from uniformIndex, whose count must be at least 1.
    if (letters.isEmpty() || length < 1)
        return {};
    const QString text = randomText(length, letters, random);
    return separatorCount > 0 ? withSeparators(text, separator, separatorCount) : text;
}

double entropyBits(const QString &password, const QString &alphabet)
{
    if (alphabet.isEmpty())
        return 0;
    qsizetype drawn = 0;
    for (QChar c : password)
        drawn += alphabet.contains(c) ? 1 : 0;
    // Example: "abcd-fgh" with the 52 letters counts 7 characters, about 7 × 5.70 = 39.9 bits.
    return double(drawn) * std::log2(double(alphabet.size()));
}

} // namespace passgen

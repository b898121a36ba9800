/*
 * Converts the program's text files to text. A byte-order mark chooses the decoder. Otherwise the
 * whole input is tried as UTF-8, and any error makes every byte decode as Windows-1252 instead.
 * textLines then normalises line ends. Both directions of Windows-1252 use kHigh, since only
 * 0x80..0x9F differ from Latin-1.
 */
#include "Codepage.h"

#include <QStringDecoder>

#include <algorithm>
#include <iterator>

namespace rv::platform {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// 'skip' drops the byte-order mark, which is 3 bytes for UTF-8 and 2 for UTF-16.
QString decodeWith(QStringDecoder::Encoding encoding, const QByteArray &bytes, qsizetype skip)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes).sliced(skip));
}

} // namespace

DecodedText decodeTextFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {decodeWith(QStringDecoder::Utf8, bytes, 3), TextEncoding::Utf8Bom};
    if (bytes.startsWith("\xFF\xFE"))
        return {decodeWith(QStringDecoder::Utf16LE, bytes, 2), TextEncoding::Utf16LE};
    if (bytes.startsWith("\xFE\xFF"))
        return {decodeWith(QStringDecoder::Utf16BE, bytes, 2), TextEncoding::Utf16BE};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Pure ASCII is valid UTF-8 and reports Utf8. A single invalid sequence anywhere sends the
    // whole file to Windows-1252.
    if (!utf8.hasError())
        return {text, TextEncoding::Utf8};
    return {fromWindows1252(bytes), TextEncoding::Windows1252};
}

QStringList textLines(QString text)
{
    // Only trailing 0x1A characters are removed; one inside the text stays.
    while (text.endsWith(QChar(0x1A)))
        text.chop(1);
    // CR LF is replaced first; otherwise the CR would become a second line break. For example,
    // "a\r\nb\r" becomes "a\nb\n", then ["a", "b"].
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Only one final break is dropped: "a\n\n" gives ["a", ""].
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

QString fromWindows1252(const QByteArray &bytes)
{
    // Each byte gives exactly one character, so the output length equals the byte count.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *d++ = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

bool toWindows1252(const QString &text, QByteArray *out)
{
    out->clear();
    out->reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // These code points map to the same byte value. Others go through kHigh: U+20AC is at
        // index 0 and gives 0x80, while U+0080 is absent from the table and makes the call fail.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out->append(char(u));
            continue;
        }
        const auto *at = std::find(std::begin(kHigh), std::end(kHigh), u);
        if (at == std::end(kHigh))
            return false;
        out->append(char(0x80 + (at - std::begin(kHigh))));
    }
    return true;
}

} // namespace rv::platform

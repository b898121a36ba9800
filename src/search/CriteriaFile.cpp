#include "CriteriaFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned bytes map to
// the same code points, as Windows' own converter does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromCp1252(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *d++ = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

// False when a character has no place in the code page.
bool toCp1252(const QString &text, QByteArray *out)
{
    out->clear();
    out->reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out->append(char(u));
            continue;
        }
        const auto *at = std::find(std::begin(kCp1252High), std::end(kCp1252High), u);
        if (at == std::end(kCp1252High))
            return false;
        out->append(char(0x80 + (at - std::begin(kCp1252High))));
    }
    return true;
}

QString decodeUtf16(const QByteArray &bytes, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

CriteriaText decodeCriteria(const QByteArray &bytes)
{
    CriteriaText result;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result.encoding = TextEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        result.encoding = TextEncoding::Utf16LE;
        text = decodeUtf16(bytes.mid(2), QStringDecoder::Utf16LE);
    } else if (bytes.startsWith("\xFE\xFF")) {
        result.encoding = TextEncoding::Utf16BE;
        text = decodeUtf16(bytes.mid(2), QStringDecoder::Utf16BE);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            result.encoding = TextEncoding::Windows1252;
            text = fromCp1252(bytes);
        }
    }
    // Lines end at CR LF, LF or CR; a final line break opens no empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (!text.isEmpty())
        result.lines = text.split(QLatin1Char('\n'));
    return result;
}

QByteArray encodeCriteria(const QStringList &lines, TextEncoding encoding, TextEncoding *used)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    QByteArray bytes;
    if (encoding == TextEncoding::Windows1252) {
        if (toCp1252(text, &bytes)) {
            if (used)
                *used = encoding;
            return bytes;
        }
        encoding = TextEncoding::Utf8Bom;
    }
    if (used)
        *used = encoding;
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        const bool le = encoding == TextEncoding::Utf16LE;
        QStringEncoder encoder(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE, QStringEncoder::Flag::Stateless);
        bytes = QByteArray(le ? "\xFF\xFE" : "\xFE\xFF", 2) + QByteArray(encoder.encode(text));
        break;
    }
    case TextEncoding::Utf8Bom:
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        break;
    default:
        bytes = text.toUtf8();
        break;
    }
    return bytes;
}

bool loadCriteriaFile(const QString &path, CriteriaText *out, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QLatin1String(": ") + file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = path + QLatin1String(": ") + file.errorString();
        return false;
    }
    *out = decodeCriteria(bytes);
    return true;
}

bool saveCriteriaFile(const QString &path, const QStringList &lines, TextEncoding encoding, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = path + QLatin1String(": ") + file.errorString();
        return false;
    }
    const QByteArray bytes = encodeCriteria(lines, encoding);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + QLatin1String(": ") + file.errorString();
        return false;
    }
    return true;
}

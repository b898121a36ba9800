#include "CriteriaFile.h"

#include "Codepage.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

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
            text = rv::platform::fromWindows1252(bytes);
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
        if (rv::platform::toWindows1252(text, &bytes)) {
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

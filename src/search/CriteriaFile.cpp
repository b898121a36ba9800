/*
 * Converts saved criteria between a list of lines and file bytes, and reads or writes such a file.
 * Loading reports the encoding the decoder found, so the caller can pass it back when saving.
 * encodeCriteria reports through 'used' the encoding it actually wrote.
 */
#include "CriteriaFile.h"

#include "Codepage.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

CriteriaText decodeCriteria(const QByteArray &bytes)
{
    const rv::platform::DecodedText decoded = rv::platform::decodeTextFile(bytes);
    return {rv::platform::textLines(decoded.text), decoded.encoding};
}

QByteArray encodeCriteria(const QStringList &lines, TextEncoding encoding, TextEncoding *used)
{
    QString text;
    // Every line, the last one included, gets CR LF, so an empty list gives empty bytes and a
    // saved file always ends with a line end.
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    QByteArray bytes;
    if (encoding == TextEncoding::Windows1252) {
        if (rv::platform::toWindows1252(text, &bytes)) {
            if (used)
                *used = encoding;
            return bytes;
        }
        // Text that Windows-1252 cannot hold falls through to UTF-8 with a byte-order mark, so no
        // character is lost.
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
    // Plain UTF-8 and any other encoding are written with no mark.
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
    // readAll returns whatever it got before a failure, so the error is checked after it. 'out' is
    // set only on success.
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
    // A short write or a failed commit leaves the temporary file uncommitted, so the file on disk
    // is not replaced.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + QLatin1String(": ") + file.errorString();
        return false;
    }
    return true;
}

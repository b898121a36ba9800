#include "PngText.h"

#include <QtEndian>

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureSize = 8;

// The zlib stream 'deflated' inflated; a null array when it is damaged.
QByteArray inflate(const QByteArray &deflated)
{
    // qUncompress wants the size first; a guess does, it grows its buffer when it must.
    QByteArray framed(4, '\0');
    qToBigEndian<quint32>(quint32(qMin<qsizetype>(deflated.size() * 4, 1 << 20)), framed.data());
    return qUncompress(framed + deflated);
}

void addText(QHash<QByteArray, QByteArray> &texts, const QByteArray &type, const QByteArray &data)
{
    const qsizetype nul = data.indexOf('\0');
    if (nul <= 0)
        return;
    const QByteArray key = data.left(nul);
    QByteArray value;
    if (type == "tEXt") {
        value = data.mid(nul + 1);
    } else if (type == "zTXt") {
        // keyword, method 0 (deflate), compressed text: what Qt writes for longer values.
        if (data.size() < nul + 2 || data.at(nul + 1) != 0)
            return;
        value = inflate(data.mid(nul + 2));
        if (value.isNull())
            return;
    } else {
        // iTXt: keyword, compression flag, method, language tag, translated keyword, text.
        if (data.size() < nul + 3)
            return;
        const bool compressed = data.at(nul + 1) != 0;
        const qsizetype language = data.indexOf('\0', nul + 3);
        const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
        if (translated < 0)
            return;
        value = compressed ? inflate(data.mid(translated + 1)) : data.mid(translated + 1);
        if (value.isNull())
            return;
    }
    if (!texts.contains(key))
        texts.insert(key, value);
}

} // namespace

QHash<QByteArray, QByteArray> readPngText(const QByteArray &png)
{
    QHash<QByteArray, QByteArray> texts;
    if (!png.startsWith(QByteArray::fromRawData(kSignature, kSignatureSize)))
        return texts;
    qsizetype at = kSignatureSize;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (length > quint32(png.size() - at - 12))
            break;
        if (type == "tEXt" || type == "zTXt" || type == "iTXt")
            addText(texts, type, png.mid(at + 8, length));
        if (type == "IEND")
            break;
        at += 12 + qsizetype(length);
    }
    return texts;
}

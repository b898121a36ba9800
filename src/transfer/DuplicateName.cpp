#include "DuplicateName.h"

namespace {

// Where the extension of a file name starts (name.size() when it has none).
qsizetype extensionStart(const QByteArray &name, bool isFolder)
{
    if (isFolder)
        return name.size();
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot == name.size() - 1)
        return name.size();
    // "archive.tar.gz" reads as one extension: "archive (copie).tar.gz", not "archive.tar (copie).gz".
    const qsizetype inner = name.lastIndexOf('.', dot - 1);
    if (inner > 0 && name.mid(inner, dot - inner).toLower() == ".tar")
        return inner;
    return dot;
}

// Takes a " (word)" or " (word N)" ending off 'stem'; 'number' gets 1 or N (0 when absent).
QByteArray withoutCopyMark(const QByteArray &stem, const QByteArray &word, int *number)
{
    *number = 0;
    const QByteArray open = " (" + word;
    if (word.isEmpty() || !stem.endsWith(')'))
        return stem;
    const qsizetype at = stem.lastIndexOf(open);
    if (at <= 0)
        return stem;
    const QByteArray inside = stem.mid(at + open.size(), stem.size() - 1 - at - open.size());
    if (inside.isEmpty()) {
        *number = 1;
        return stem.left(at);
    }
    if (!inside.startsWith(' '))
        return stem;
    bool ok = false;
    const int value = inside.mid(1).toInt(&ok);
    if (!ok || value < 2 || inside.mid(1) != QByteArray::number(value))
        return stem;
    *number = value;
    return stem.left(at);
}

// 'stem' cut to at most 'bytes' bytes, never inside a UTF-8 sequence.
QByteArray cutStem(const QByteArray &stem, qsizetype bytes)
{
    if (stem.size() <= bytes)
        return stem;
    qsizetype end = qMax<qsizetype>(bytes, 0);
    while (end > 0 && (uchar(stem.at(end)) & 0xC0) == 0x80)
        --end;
    return stem.left(end);
}

} // namespace

QByteArray duplicateCandidate(const QByteArray &name, bool isFolder, const QByteArray &word, int n,
                              int nameMax)
{
    const qsizetype extAt = extensionStart(name, isFolder);
    const QByteArray extension = name.mid(extAt);
    int own = 0;
    const QByteArray stem = withoutCopyMark(name.left(extAt), word, &own);
    const int number = own > 0 ? own + n : n;
    const QByteArray mark = number == 1 ? " (" + word + ')' : " (" + word + ' ' + QByteArray::number(number) + ')';
    return cutStem(stem, nameMax - mark.size() - extension.size()) + mark + extension;
}

QByteArray freeDuplicateName(const QByteArray &name, bool isFolder, const QByteArray &word,
                             const std::function<bool(const QByteArray &)> &taken, int nameMax,
                             int maxTries)
{
    for (int n = 1; n <= maxTries; ++n) {
        const QByteArray candidate = duplicateCandidate(name, isFolder, word, n, nameMax);
        if (!taken(candidate))
            return candidate;
    }
    return {};
}

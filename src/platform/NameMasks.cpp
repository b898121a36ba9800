/*
 * Compiles a semicolon-separated mask filter into a list of masks, then tests names against them.
 * The constructor trims and classifies each piece into a fast kind (all, no dot, exact, prefix,
 * suffix, contains) or a general glob, and keeps lowered ASCII bytes and case-folded code points
 * for it. matches() lowers an all-ASCII name into a stack buffer and uses the byte comparisons
 * when every mask is ASCII too; otherwise it decodes the name and globs over folded code points.
 */
#include "NameMasks.h"

#include <QChar>

#include <cstring>

namespace rv::platform {

namespace {

// Blanks, DEL, any Unicode space and any control character count as padding around a piece.
bool isTrimmed(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0x7F || c.isSpace() || c.category() == QChar::Other_Control;
}

QString trimPiece(QStringView piece)
{
    qsizetype begin = 0, end = piece.size();
    while (begin < end && isTrimmed(piece[begin]))
        ++begin;
    while (end > begin && isTrimmed(piece[end - 1]))
        --end;
    return piece.sliced(begin, end - begin).toString();
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// The reserve counts UTF-16 units, which is never fewer than the code points produced.
std::u32string foldedCodePoints(const QString &text)
{
    std::u32string out;
    out.reserve(size_t(text.size()));
    for (const char32_t cp : text.toUcs4())
        out.push_back(QChar::toCaseFolded(cp));
    return out;
}

// The classic backtracking glob: on a mismatch after a "*", retry one character further.
// Linear in practice, never exponential, since only the last "*" is ever retried.
template <typename C>
bool glob(const C *name, size_t nameLength, const C *mask, size_t maskLength)
{
    // Example: name "abcbd" against "*bd": the star is recorded at mask 0; each mismatch resets
    // the mask to 1 and moves the name start one further, until "bd" lines up at name 3 and both
    // ends are reached.
    size_t n = 0, m = 0;
    size_t starMask = size_t(-1), starName = 0;
    while (n < nameLength) {
        if (m < maskLength && mask[m] == C('*')) {
            starMask = m++;
            starName = n;
        } else if (m < maskLength && (mask[m] == C('?') || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (starMask != size_t(-1)) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab" matches "ab*".
    while (m < maskLength && mask[m] == C('*'))
        ++m;
    return m == maskLength;
}

// Whether 'literal' occurs in the name. File names are short: a plain scan for the first byte
// beats memmem, whose set-up for each call costs more than the whole search here.
bool containsLiteral(const char *name, size_t length, const std::string &literal)
{
    // An empty literal is in every name, and a literal longer than the name is in none.
    const size_t size = literal.size();
    if (size == 0)
        return true;
    if (length < size)
        return false;
    const char first = literal[0];
    const char *rest = literal.data() + 1;
    // last is the final start that leaves room for the whole literal; only the bytes after the
    // first are compared by memcmp.
    for (size_t i = 0, last = length - size; i <= last; ++i) {
        if (name[i] == first && std::memcmp(name + i + 1, rest, size - 1) == 0)
            return true;
    }
    return false;
}

bool hasWildcard(QStringView text)
{
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

} // namespace

QStringList NameMasks::splitFilter(const QString &filter)
{
    QStringList pieces;
    for (QStringView piece : QStringTokenizer(filter, QLatin1Char(';'))) {
        QString trimmed = trimPiece(piece);
        if (!trimmed.isEmpty())
            pieces.append(std::move(trimmed));
    }
    return pieces;
}

NameMasks::NameMasks(const QString &filter, bool autoWildcard)
{
    // Pieces from splitFilter are never empty, so front() and back() below are safe.
    for (QString piece : splitFilter(filter)) {
        if (autoWildcard && !hasWildcard(piece))
            piece = QLatin1Char('*') + piece + QLatin1Char('*');
        Mask mask;
        mask.text = piece;
        mask.folded = foldedCodePoints(piece);
        // A single non-ASCII character keeps the mask off the byte path, and with it every name
        // (m_allAscii).
        for (const QChar c : std::as_const(piece))
            mask.ascii = mask.ascii && c.unicode() < 0x80;
        m_allAscii = m_allAscii && mask.ascii;

        const QStringView body = QStringView(piece);
        // The tests run in order, so "*" and "*.*" are All before the Contains and Suffix tests
        // could claim them; a piece like "a*b" falls through and stays General.
        if (piece == QLatin1String("*") || piece == QLatin1String("*.*")) {
            mask.kind = Kind::All;
        } else if (piece == QLatin1String("*.")) {
            mask.kind = Kind::NoDot;
        } else if (!hasWildcard(body)) {
            mask.kind = Kind::Exact;
        } else if (body.size() >= 2 && body.front() == QLatin1Char('*') && body.back() == QLatin1Char('*')
                   && !hasWildcard(body.sliced(1, body.size() - 2))) {
            mask.kind = Kind::Contains;
        } else if (body.front() == QLatin1Char('*') && !hasWildcard(body.sliced(1))) {
            mask.kind = Kind::Suffix;
        } else if (body.back() == QLatin1Char('*') && !hasWildcard(body.first(body.size() - 1))) {
            mask.kind = Kind::Prefix;
        }
        // For the fast kinds only the literal between the stars is kept, e.g. "*.BAK" as Suffix
        // stores ".bak"; General and NoDot keep the whole lowered mask for glob.
        if (mask.ascii) {
            QByteArray literal = piece.toLatin1();
            if (mask.kind == Kind::Contains)
                literal = literal.mid(1, literal.size() - 2);
            else if (mask.kind == Kind::Suffix)
                literal = literal.mid(1);
            else if (mask.kind == Kind::Prefix)
                literal.chop(1);
            mask.lower.assign(literal.constData(), size_t(literal.size()));
            for (char &c : mask.lower)
                c = asciiLower(c);
        }
        m_masks.push_back(std::move(mask));
    }
}

QStringList NameMasks::pieces() const
{
    QStringList out;
    for (const Mask &mask : m_masks)
        out.append(mask.text);
    return out;
}

bool NameMasks::matchAscii(const Mask &mask, const char *name, size_t length)
{
    const std::string &lit = mask.lower;
    switch (mask.kind) {
    case Kind::All:
        return true;
    case Kind::NoDot:
        // A name with a dot matches "*." only when it ends in a dot, which is what the ordinary
        // glob of "*." would give.
        return std::memchr(name, '.', length) == nullptr || (length > 0 && name[length - 1] == '.');
    case Kind::Exact:
        return length == lit.size() && std::memcmp(name, lit.data(), length) == 0;
    case Kind::Prefix:
        return length >= lit.size() && std::memcmp(name, lit.data(), lit.size()) == 0;
    case Kind::Suffix:
        return length >= lit.size() && std::memcmp(name + length - lit.size(), lit.data(), lit.size()) == 0;
    case Kind::Contains:
        return containsLiteral(name, length, lit);
    case Kind::General:
        break;
    }
    // General masks: lit holds the whole lowered mask with its wildcards.
    return glob(name, length, lit.data(), lit.size());
}

bool NameMasks::matchFolded(const Mask &mask, const std::u32string &name)
{
    if (mask.kind == Kind::All)
        return true;
    // A name with a dot falls through to the glob of "*.", so "a." still matches.
    if (mask.kind == Kind::NoDot && name.find(U'.') == std::u32string::npos)
        return true;
    return glob(name.data(), name.size(), mask.folded.data(), mask.folded.size());
}

bool NameMasks::matches(const char *name, size_t length) const
{
    if (m_masks.empty())
        return false;
    // Names longer than any file system allows take the general path rather than a buffer.
    char lowered[512];
    // The name must be lowered before comparing because the masks' bytes were lowered at
    // construction.
    bool ascii = m_allAscii && length <= sizeof lowered;
    if (ascii) {
        for (size_t i = 0; i < length; ++i) {
            const char c = name[i];
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
            lowered[i] = asciiLower(c);
        }
    }
    if (ascii) {
        for (const Mask &mask : m_masks) {
            if (matchAscii(mask, lowered, length))
                return true;
        }
        return false;
    }
    // Names with a non-ASCII byte, names over 512 bytes, or any non-ASCII mask come here.
    const std::u32string folded = foldedCodePoints(QString::fromUtf8(name, qsizetype(length)));
    for (const Mask &mask : m_masks) {
        if (matchFolded(mask, folded))
            return true;
    }
    return false;
}

} // namespace rv::platform

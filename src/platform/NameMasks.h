#pragma once
// File-name masks as Windows users write them: "*.bak; *.tmp; readme". One matcher for every
// walk that picks names by mask (the search, the folder and file iterators): a list is
// compiled once, then matched against any number of names.
//
// A filter is cut at every ";"; each piece is trimmed of surrounding blanks and control
// characters (a line break between two masks is therefore dropped, but is no separator by
// itself) and empty pieces are dropped. With automatic wildcards, a piece holding neither "*"
// nor "?" matches every name that contains it. "*" stands for any run of characters, "?" for
// exactly one, letters compare without regard to case. Two pieces are special, as in the
// Windows shell's mask match: "*." matches every name without a dot (a name with a dot still
// goes through the ordinary match, so "a." matches), and "*.*" matches every name.
//
// Names are bytes. A name that is plain ASCII is matched byte by byte against masks that are
// plain ASCII too (the fast path the walk takes for nearly every entry); anything else is
// decoded as UTF-8 (invalid sequences become U+FFFD) and compared by case-folded code points.
// An object is immutable after construction and may be used from several threads at once.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace rv::platform {

class NameMasks
{
public:
    explicit NameMasks(const QString &filter = QStringLiteral("*"), bool autoWildcard = true);

    // True when the name matches at least one mask. No mask at all matches nothing.
    bool matches(const char *name, size_t length) const;
    bool matches(const QByteArray &name) const { return matches(name.constData(), size_t(name.size())); }
    bool matches(const QString &name) const { return matches(name.toUtf8()); }

    // The masks as they are compared (trimmed, automatic wildcards added).
    QStringList pieces() const;
    bool isEmpty() const { return m_masks.empty(); }

    // The pieces of a filter, trimmed, empty ones dropped (no wildcards added).
    static QStringList splitFilter(const QString &filter);

private:
    enum class Kind { All, NoDot, Exact, Prefix, Suffix, Contains, General };
    struct Mask
    {
        QString text;
        Kind kind = Kind::General;
        bool ascii = true;
        std::string lower;          // ASCII masks: lowered bytes (the literal part for fast kinds)
        std::u32string folded;      // every mask: the whole mask as case-folded code points
    };

    static bool matchAscii(const Mask &mask, const char *lowered, size_t length);
    static bool matchFolded(const Mask &mask, const std::u32string &name);

    std::vector<Mask> m_masks;
    bool m_allAscii = true;
};

} // namespace rv::platform

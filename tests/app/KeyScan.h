#pragma once
// Finds the language keys the program reads, by reading its sources: every lookup goes through
// appText, utilwin::text, a LanguageFile's text(), or a small helper of one file that passes a
// key on to one of them with a fixed section ("msg", "shellText", "transferText", ...). The
// scan learns those helpers from their bodies, then collects the string literals handed to
// them, with the section the helper reads. A key taken from a table of the same file (a loop
// over {key, design text} pairs) stands for the file's literals shaped like keys.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace keyscan {

struct KeyUse
{
    QString section;
    QString key;       // a literal; with "%1" it stands for any number there
    QString where;     // "x/File.cpp:12"
    bool required = true;   // false: a name from a table that may be something else
};

// A function that reads the language file: which argument is the key, and either the index
// of the argument naming the section or the section itself.
struct Lookup
{
    int keyArg = 1;
    int sectionArg = 0;   // -1: 'section' below
    QString section;
    int otherKeyArg = -1;   // a second key ("one" and "many" forms), or -1
};

// The source text with comments blanked (string literals kept, lines kept in place).
inline QString withoutComments(const QString &text)
{
    QString out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/'))
                state = Line;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                state = Block;
            else if (c == QLatin1Char('"'))
                state = String;
            else if (c == QLatin1Char('\''))
                state = Char;
            break;
        case String:
        case Char:
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == (state == String ? QLatin1Char('"') : QLatin1Char('\'')))
                state = Code;
            break;
        case Line:
            if (c == QLatin1Char('\n'))
                state = Code;
            break;
        case Block:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
                state = Code;
            }
            break;
        }
        if ((state == Line || state == Block) && c != QLatin1Char('\n'))
            out[i] = QLatin1Char(' ');
    }
    return out;
}

// The arguments of the call whose "(" is at 'open', split at top-level commas and trimmed;
// 'end' receives the position after the ")".
inline QStringList callArguments(const QString &text, qsizetype open, qsizetype *end = nullptr)
{
    QStringList args;
    int depth = 0;
    bool inString = false;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
            if (--depth == 0) {
                const QString last = text.mid(start, i - start).trimmed();
                if (!last.isEmpty() || !args.isEmpty())
                    args << last;
                if (end)
                    *end = i + 1;
                return args;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            args << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    return {};
}

// The text of a plain literal argument: "x", QStringLiteral("x"), QLatin1String("x"),
// QString::fromLatin1("x"), QLatin1StringView("x"); a null string for anything else.
inline QString literalOf(const QString &arg)
{
    static const QRegularExpression literal(QString::fromLatin1(
        R"re(^(?:(?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromLatin1|QString::fromUtf8)\s*\(\s*)?"((?:[^"\\]|\\.)*)"\s*\)?$)re"));
    const QRegularExpressionMatch m = literal.match(arg);
    return m.hasMatch() ? m.captured(1) : QString();
}

inline QString lineRef(const QString &file, const QString &text, qsizetype pos)
{
    return file + QLatin1Char(':') + QString::number(text.left(pos).count(QLatin1Char('\n')) + 1);
}

class SourceScan
{
public:
    // Scans every .h and .cpp below 'root'. 'known' are lookups the sources cannot show by
    // themselves (a function that another library hands its keys to at run time).
    void run(const QString &root, const QHash<QString, Lookup> &known)
    {
        QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                m_texts.insert(QDir(root).relativeFilePath(path), withoutComments(QString::fromUtf8(file.readAll())));
        }
        for (auto f = m_texts.cbegin(); f != m_texts.cend(); ++f)
            readConstants(f.key(), f.value());
        m_global = known;
        m_global.insert(QStringLiteral("appText"), {1, 0, {}});
        m_global.insert(QStringLiteral("utilwin::text"), {1, 0, {}});
        // Helpers may wrap helpers: a few rounds find the chains.
        for (int round = 0; round < 3; ++round) {
            for (auto f = m_texts.cbegin(); f != m_texts.cend(); ++f)
                readHelpers(f.key(), f.value());
        }
        for (auto f = m_texts.cbegin(); f != m_texts.cend(); ++f)
            readCalls(f.key(), f.value());
    }

    QList<KeyUse> uses;
    // Lookups whose section the scan could not read, with their arguments.
    QStringList unresolved;

private:
    void readConstants(const QString &file, const QString &text)
    {
        static const QRegularExpression constant(QString::fromLatin1(
            R"re(\b(\w+)\s*(?:=\s*|\(|\{)\s*(?:QStringLiteral|QLatin1String)\s*\(\s*"(\w+)"\s*\))re"));
        for (auto it = constant.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            m_constants[file].insert(m.captured(1), m.captured(2));
        }
    }

    // A section argument: a literal, or a named text of this file.
    QString sectionOf(const QString &file, const QString &arg) const
    {
        if (const QString literal = literalOf(arg); !literal.isNull())
            return literal;
        return m_constants.value(file).value(arg);
    }

    static QString unitOf(const QString &file) { return file.section(QLatin1Char('.'), 0, 0); }

    // The units whose helpers 'file' sees: its own (X.h and X.cpp), then those of the headers
    // it includes.
    QStringList visibleUnits(const QString &file, const QString &text) const
    {
        QStringList units{unitOf(file)};
        static const QRegularExpression include(QString::fromLatin1(R"re(#include\s*"(\w+)\.h")re"));
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString base = it.next().captured(1);
            for (auto u = m_helpers.cbegin(); u != m_helpers.cend(); ++u) {
                if (u.key().section(QLatin1Char('/'), -1) == base && !units.contains(u.key()))
                    units << u.key();
            }
        }
        return units;
    }

    // A declaration or definition ("const QString &section"), not a call.
    static bool declares(const QStringList &args)
    {
        static const QRegularExpression parameter(QString::fromLatin1(
            R"re(^(?:const\s+)?[A-Za-z_][\w:]*(?:\s*[&*]\s*|\s+)\w+(?:\s*=.*)?$)re"));
        return !args.isEmpty() && parameter.match(args[0]).hasMatch();
    }

    struct Call
    {
        QString callee;
        qsizetype at = 0;
        QStringList args;
        Lookup lookup;
    };

    // Every call in 'text' that reads the language file, directly or through a helper that
    // 'units' make visible.
    QList<Call> lookupCalls(const QString &file, const QString &text, const QStringList &units) const
    {
        static const QRegularExpression name(QString::fromLatin1(R"re((?<![\w])((?:\w+::)?\w+)\s*\()re"));
        QList<Call> calls;
        for (auto it = name.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString callee = m.captured(1);
            const QString bare = callee.section(QStringLiteral("::"), -1);
            const QChar before = m.capturedStart() > 0 ? text[m.capturedStart() - 1] : QChar();
            const bool member = before == QLatin1Char('.') || before == QLatin1Char('>');
            const QStringList args = callArguments(text, m.capturedEnd() - 1);
            if (declares(args))
                continue;
            std::optional<Lookup> lookup;
            if (member && bare == QLatin1String("text") && args.size() == 2
                && (!sectionOf(file, args[0]).isEmpty() || args[0].endsWith(QLatin1String("ection"))))
                lookup = Lookup{1, 0, {}};   // a LanguageFile's text(section, key)
            else if (m_global.contains(callee))
                lookup = m_global.value(callee);
            else if (m_global.contains(bare))
                lookup = m_global.value(bare);
            else if (!member) {
                for (const QString &unit : units) {
                    if (m_helpers.value(unit).contains(bare)) {
                        lookup = m_helpers.value(unit).value(bare);
                        break;
                    }
                }
            }
            if (lookup && args.size() > std::max({lookup->keyArg, lookup->sectionArg, lookup->otherKeyArg}))
                calls.append({callee, m.capturedStart(), args, *lookup});
        }
        return calls;
    }

    // Functions and lambdas whose body passes one of their parameters as the key of a lookup.
    void readHelpers(const QString &file, const QString &text)
    {
        static const QRegularExpression function(QString::fromLatin1(
            R"re((?:^|\n)[ \t]*(?:inline\s+|static\s+)?(?:const\s+)?[\w:<>]+\s*[&*]?\s+(?:\w+::)?(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?\n?\s*\{)re"
            R"re(|\bauto\s+(\w+)\s*=\s*\[[^\]]*\]\s*\(([^()]*)\)\s*(?:->\s*\w+\s*)?\{)re"));
        const QStringList units = visibleUnits(file, text);
        for (auto it = function.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(1).isEmpty() ? m.captured(3) : m.captured(1);
            if (m_helpers.value(unitOf(file)).contains(name))
                continue;
            QStringList params = (m.captured(1).isEmpty() ? m.captured(4) : m.captured(2)).split(QLatin1Char(','));
            for (QString &p : params) {
                static const QRegularExpression lastWord(QString::fromLatin1(R"re((\w+)$)re"));
                p = lastWord.match(p.section(QLatin1Char('='), 0, 0).trimmed()).captured(1);
            }
            static const QRegularExpression close(QString::fromLatin1(R"re(\n\s*\}\;?\s*\n)re"));
            const qsizetype bodyEnd = text.indexOf(close, m.capturedEnd());
            const QString body = text.mid(m.capturedEnd(), bodyEnd < 0 ? -1 : bodyEnd - m.capturedEnd());
            if (const std::optional<Lookup> lookup = forwardedLookup(file, body, params, units)) {
                m_helpers[unitOf(file)].insert(name, *lookup);
                m_helperBodies[file].append({m.capturedEnd(), m.capturedEnd() + body.size()});
            }
        }
    }

    // The lookup a helper body makes with its own parameters, if any.
    std::optional<Lookup> forwardedLookup(const QString &file, const QString &body, const QStringList &params,
                                          const QStringList &units) const
    {
        static const QRegularExpression wrapped(QString::fromLatin1(
            R"re(^(?:\w+(?:::\w+)?\s*\()?\s*(\w+)\s*\)?(?:\.constData\(\))?$)re"));
        std::optional<Lookup> found;
        for (const Call &call : lookupCalls(file, body, units)) {
            const QString keyName = wrapped.match(call.args[call.lookup.keyArg]).captured(1);
            const int keyParam = keyName.isEmpty() ? -1 : int(params.indexOf(keyName));
            if (keyParam < 0)
                continue;
            Lookup lookup{keyParam, -1, call.lookup.section};
            if (call.lookup.sectionArg >= 0) {
                const QString arg = call.args[call.lookup.sectionArg];
                lookup.sectionArg = params.indexOf(arg);
                if (lookup.sectionArg < 0)
                    lookup.section = sectionOf(file, arg);
                if (lookup.sectionArg < 0 && lookup.section.isEmpty())
                    continue;
            }
            if (!found)
                found = lookup;
            else if (found->keyArg != keyParam && found->sectionArg == lookup.sectionArg && found->section == lookup.section)
                found->otherKeyArg = keyParam;
        }
        return found;
    }

    void readCalls(const QString &file, const QString &text)
    {
        QSet<QString> literalKeys;      // keys read by name in this file
        QSet<QString> tableSections;    // sections this file reads keys of from a table
        for (const Call &call : lookupCalls(file, text, visibleUnits(file, text))) {
            const QString section = call.lookup.sectionArg < 0 ? call.lookup.section
                                                               : sectionOf(file, call.args[call.lookup.sectionArg]);
            if (insideHelper(file, call.at))
                continue;   // a helper passing its parameter on
            const QString where = lineRef(file, text, call.at);
            if (section.isEmpty()) {
                unresolved << where + QStringLiteral(": ") + call.callee + QLatin1Char('(') + call.args.join(QStringLiteral(", ")) + QLatin1Char(')');
                continue;
            }
            for (const int arg : {call.lookup.keyArg, call.lookup.otherKeyArg}) {
                if (arg < 0)
                    continue;
                const QStringList keys = keysOf(definitionOf(text, call.args[arg], call.at));
                if (keys.isEmpty())
                    tableSections.insert(section);
                for (const QString &key : keys) {
                    literalKeys.insert(key);
                    uses.append({section, key, where});
                }
            }
        }
        for (const QString &section : std::as_const(tableSections))
            addTableKeys(file, text, section, literalKeys);
    }

    // A named key argument ("key") stands for the text it was last set to before the call.
    static QString definitionOf(const QString &text, const QString &arg, qsizetype at)
    {
        static const QRegularExpression name(QString::fromLatin1(R"re(^(\w+)(?:\.constData\(\))?$)re"));
        const QString variable = name.match(arg).captured(1);
        if (variable.isEmpty())
            return arg;
        const QRegularExpression definition(QString::fromLatin1(R"re(\b%1\s*=\s*([^;]+);)re").arg(variable));
        QString found = arg;
        for (auto it = definition.globalMatch(text.left(at)); it.hasNext();)
            found = it.next().captured(1).trimmed();
        return found;
    }

    // The keys a key argument names: a literal, either literal of cond ? "A" : "B", or a
    // numbered family ("...%1...").arg(n), "X" + QString::number(n)) as "X%1".
    static QStringList keysOf(const QString &arg)
    {
        if (const QString key = literalOf(arg); !key.isNull())
            return {key};
        static const QRegularExpression choice(QString::fromLatin1(
            R"re(\?\s*((?:QStringLiteral\()?"\w+"\)?)\s*:\s*((?:QStringLiteral\()?"\w+"\)?)$)re"));
        if (const QRegularExpressionMatch m = choice.match(arg); m.hasMatch())
            return {literalOf(m.captured(1)), literalOf(m.captured(2))};
        static const QRegularExpression arged(QString::fromLatin1(R"re(^QStringLiteral\(\s*"([^"]*%1[^"]*)"\s*\)\.arg\()re"));
        if (const QRegularExpressionMatch m = arged.match(arg); m.hasMatch())
            return {m.captured(1)};
        static const QRegularExpression counted(QString::fromLatin1(
            R"re(^(?:QStringLiteral\(\s*)?"([\w.]*)"\)?\s*\+\s*Q(?:String|ByteArray)::number\()re"));
        if (const QRegularExpressionMatch m = counted.match(arg); m.hasMatch())
            return {m.captured(1) + QStringLiteral("%1")};
        return {};
    }

    // A key taken from a table of this file: each key-shaped literal not read by name stands
    // for a use. Literals named like message or control keys must exist; other names
    // ("PlaceCorbeille", "Window.Name" as the stem of a numbered family) count as read when
    // the file has them.
    void addTableKeys(const QString &file, const QString &text, const QString &section,
                      const QSet<QString> &literalKeys)
    {
        static const QRegularExpression literal(QString::fromLatin1(R"re("([A-Za-z]\w*(?:\.\w+)*)")re"));
        static const QRegularExpression required(QString::fromLatin1(R"re(^(?:Str|STR_)\w+$|\.(?:Caption|Hint|Item\d+)$)re"));
        for (auto it = literal.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString key = m.captured(1);
            if (literalKeys.contains(key))
                continue;
            const bool must = required.match(key).hasMatch();
            uses.append({section, key, lineRef(file, text, m.capturedStart()), must});
            if (!must && key.contains(QLatin1Char('.')))
                uses.append({section, key + QStringLiteral("%1"), lineRef(file, text, m.capturedStart()), false});
        }
    }

    bool insideHelper(const QString &file, qsizetype at) const
    {
        const QList<QPair<qsizetype, qsizetype>> bodies = m_helperBodies.value(file);
        return std::any_of(bodies.cbegin(), bodies.cend(), [at](const auto &b) { return at >= b.first && at < b.second; });
    }

    QHash<QString, QString> m_texts;                        // relative path → text without comments
    QHash<QString, QHash<QString, QString>> m_constants;   // file → name → text
    QHash<QString, Lookup> m_global;
    QHash<QString, QList<QPair<qsizetype, qsizetype>>> m_helperBodies;   // file → helper bodies
    QHash<QString, QHash<QString, Lookup>> m_helpers;       // unit ("transfer/FormTransfert") → helper → lookup
};

} // namespace keyscan

/*
 * Loads the desktop's thumbnailer entries and turns one into a command line. load() reads every
 * .thumbnailer file in the given folders through readEntry(), keeping those with an Exec, a type
 * list and, if named, a TryExec program that can be found; m_byType maps each type to the index of
 * the first entry claiming it. thumbnailerCommand() splits an Exec line with splitExec() and fills
 * its codes with expandCodes().
 */
#include "Thumbnailers.h"

#include "ProcessRun.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

namespace {

// Splits an Exec line into arguments the way desktop entries quote them; false when a quote
// is left open.
bool splitExec(const QString &exec, QStringList &arguments)
{
    QString current;
    bool inArgument = false;
    bool quoted = false;
    // Backslash escapes only inside quotes; outside them it is an ordinary character. For example,
    // foo "a b" c\d gives three arguments: foo, a b and c\d.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            // Setting inArgument here lets "" stand for an empty argument.
            inArgument = true;
        } else if (c.isSpace()) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return false;
    if (inArgument)
        arguments.append(current);
    // A line of only spaces gives no argument and counts as a failure.
    return !arguments.isEmpty();
}

// One argument with its codes replaced; false when a code needs what cannot be given.
bool expandCodes(const QString &argument, const QHash<QChar, QString> &codes, QString &out)
{
    out.clear();
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        // A lone % at the end of the argument is kept as it is.
        if (c != QLatin1Char('%') || i + 1 >= argument.size()) {
            out += c;
            continue;
        }
        const QChar code = argument.at(++i);
        if (code == QLatin1Char('%')) {
            out += code;
            continue;
        }
        const auto value = codes.constFind(code);
        if (value == codes.cend())
            continue;   // an unknown code is dropped, as desktop entries do
        // A null value (a path that cannot be given as text) refuses the whole command, while an
        // empty value would just be inserted.
        if (value->isNull())
            return false;
        out += *value;
    }
    return true;
}

// The keys of the group [Thumbnailer Entry] of the key file 'path' (UTF-8, "#" comments).
QHash<QString, QString> readEntry(const QString &path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the wanted group, so keys of later groups are ignored.
            inGroup = line == QLatin1String("[Thumbnailer Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines without "=" or beginning with it are skipped, and the first occurrence of a key is
        // kept.
        if (inGroup && equals > 0) {
            const QString key = line.left(equals).trimmed();
            if (!keys.contains(key))
                keys.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return keys;
}

// The text of 'path' when it converts back to the same bytes; a null text otherwise.
QString exactText(const QByteArray &path)
{
    const QString text = QFile::decodeName(path);
    // A path whose bytes do not survive the round trip through the locale's file-name encoding
    // gives a null text, which makes expandCodes() refuse %i or %o.
    return QFile::encodeName(text) == path ? text : QString();
}

} // namespace

QStringList ThumbnailerTable::defaultFolders()
{
    QStringList folders;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(data + QStringLiteral("/thumbnailers"));
    folders.removeDuplicates();
    return folders;
}

ThumbnailerTable ThumbnailerTable::load(const QStringList &folders)
{
    ThumbnailerTable table;
    QSet<QString> seenFiles;
    for (const QString &folder : folders) {
        // Files are taken by name order within each folder; a file name already seen in an earlier
        // folder is skipped, so earlier folders hide later ones.
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.thumbnailer")}, QDir::Files, QDir::Name);
        for (const QString &file : files) {
            if (seenFiles.contains(file))
                continue;
            seenFiles.insert(file);
            const QHash<QString, QString> entry = readEntry(folder + QLatin1Char('/') + file);
            Thumbnailer thumbnailer;
            thumbnailer.exec = entry.value(QStringLiteral("Exec"));
            const QString tryExec = entry.value(QStringLiteral("TryExec"));
            thumbnailer.mimeTypes = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (thumbnailer.exec.isEmpty() || thumbnailer.mimeTypes.isEmpty())
                continue;
            if (!tryExec.isEmpty() && rv::platform::findProgram(tryExec).isEmpty())
                continue;
            table.m_entries.append(thumbnailer);
            for (const QString &type : thumbnailer.mimeTypes) {
                // The first entry to list a type keeps it; the key is trimmed, so a type written
                // with spaces still matches.
                if (!table.m_byType.contains(type.trimmed()))
                    table.m_byType.insert(type.trimmed(), table.m_entries.size() - 1);
            }
        }
    }
    return table;
}

const Thumbnailer *ThumbnailerTable::forMimeType(const QString &mimeType) const
{
    const auto found = m_byType.constFind(mimeType);
    // The pointer points into m_entries and stays valid only while the table is unchanged.
    return found == m_byType.cend() ? nullptr : &m_entries[*found];
}

rv::platform::Command thumbnailerCommand(const QString &exec, const QByteArray &input,
                                         const QByteArray &uri, const QByteArray &output, int size)
{
    QStringList arguments;
    // A default Command, with no program, is the failure answer for a bad Exec line or an
    // unavailable code.
    if (!splitExec(exec, arguments))
        return {};
    const QHash<QChar, QString> codes{
        {QLatin1Char('i'), exactText(input)},
        {QLatin1Char('u'), QString::fromLatin1(uri)},
        {QLatin1Char('o'), exactText(output)},
        {QLatin1Char('s'), QString::number(size)},
    };
    QStringList expanded;
    for (const QString &argument : arguments) {
        QString out;
        if (!expandCodes(argument, codes, out))
            return {};
        expanded.append(out);
    }
    rv::platform::Command command;
    // splitExec() returned true, so there is at least one argument; the first becomes the program.
    command.program = expanded.takeFirst();
    command.arguments = expanded;
    return command;
}

/*
 * Gathers the about window's machine facts from the platform layer and turns raw bytes into text.
 * smbiosProcessors walks an SMBIOS structure table one structure at a time: it uses each
 * structure's length byte and the double NUL that closes its strings to find the next one.
 * cpuinfoProcessors groups /proc/cpuinfo blocks by physical id, and operatingSystemName reads
 * os-release key=value lines. readMachineFacts prefers the SMBIOS table and uses cpuinfo only when
 * the table comes back empty.
 */
#include "MachineFacts.h"

#include "MachineInfo.h"

#include <QHash>

namespace {

constexpr quint8 kProcessorType = 4;
constexpr quint8 kEndOfTable = 127;
// Offsets count from the structure's first byte (its type), and each field is read only when the
// structure's length covers it.
constexpr int kVersionOffset = 0x10;
constexpr int kCoreCountOffset = 0x23;
constexpr int kCoreCount2Offset = 0x2A;   // used when the byte count says 0xFF (many cores)

quint8 byteAt(const QByteArray &data, qsizetype at)
{
    // The cast keeps bytes of 0x80 and above positive; callers keep 'at' inside the array.
    return static_cast<quint8>(data.at(at));
}

// The strings that follow a structure's formatted area; 'end' is the first NUL of the double
// NUL that closes the set (it also closes the last string), or the table's size when the
// table was cut short.
QList<QByteArray> structureStrings(const QByteArray &table, qsizetype from, qsizetype end)
{
    QList<QByteArray> strings;
    qsizetype start = from;
    // Each NUL closes one string. With "A\0B\0\0" and end at the third index, the result is "A"
    // and "B".
    for (qsizetype i = from; i <= end && i < table.size(); ++i) {
        if (table.at(i) == '\0') {
            strings.append(table.mid(start, i - start));
            start = i + 1;
        }
    }
    return strings;
}

ProcessorEntry processorOf(const QByteArray &table, qsizetype at, int length, const QList<QByteArray> &strings)
{
    ProcessorEntry entry;
    if (length > kVersionOffset) {
        const int number = byteAt(table, at + kVersionOffset);
        // String numbers start at 1, and 0 means the structure names no string; a number past the
        // list is ignored too.
        if (number > 0 && number <= strings.size())
            entry.version = QString::fromLatin1(strings.at(number - 1)).trimmed();
    }
    if (length > kCoreCountOffset)
        entry.cores = byteAt(table, at + kCoreCountOffset);
    // 0xFF sends the reader to the two-byte little-endian field; the bytes 0x00 0x01 give 256.
    if (entry.cores == 0xFF && length >= kCoreCount2Offset + 2)
        entry.cores = byteAt(table, at + kCoreCount2Offset) | (byteAt(table, at + kCoreCount2Offset + 1) << 8);
    return entry;
}

} // namespace

QList<ProcessorEntry> smbiosProcessors(const QByteArray &table)
{
    QList<ProcessorEntry> processors;
    qsizetype at = 0;
    while (at + 4 <= table.size()) {
        const quint8 type = byteAt(table, at);
        const int length = byteAt(table, at + 1);
        // The length counts the 4-byte header, so anything under 4 cannot be a structure, and one
        // running past the bytes ends the walk.
        if (length < 4 || at + length > table.size())
            break;
        // The string set ends with two NULs; a structure without strings has just the two.
        qsizetype end = table.indexOf(QByteArrayView("\0\0", 2), at + length);
        // With no closing double NUL, the rest of the table is taken as strings and 'at' jumps
        // past the end, which stops the loop.
        if (end < 0)
            end = table.size();
        if (type == kProcessorType)
            processors.append(processorOf(table, at, length, structureStrings(table, at + length, end)));
        if (type == kEndOfTable)
            break;
        // Skips both NULs of the closing pair to reach the next structure's type byte.
        at = end + 2;
    }
    return processors;
}

QList<ProcessorEntry> cpuinfoProcessors(const QByteArray &cpuinfo)
{
    QList<ProcessorEntry> packages;
    // Only the first block seen for each physical id becomes an entry; later blocks of the same
    // package, its other logical processors, are dropped.
    QHash<QByteArray, qsizetype> indexOfPackage;
    // One block per logical processor, blocks separated by a blank line.
    QByteArray package, name;
    int cores = 0;
    const auto flush = [&] {
        // A block with neither a name nor a package id is skipped. Text without "physical id" puts
        // every block under the empty key, giving one entry.
        if (name.isEmpty() && package.isEmpty())
            return;
        if (!indexOfPackage.contains(package)) {
            indexOfPackage.insert(package, packages.size());
            packages.append({QString::fromUtf8(name).simplified(), cores});
        }
        package.clear();
        name.clear();
        cores = 0;
    };
    for (const QByteArray &line : cpuinfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (line.trimmed().isEmpty()) {
            flush();
            continue;
        }
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "physical id")
            package = value;
        else if (key == "model name")
            name = value;
        else if (key == "cpu cores")
            cores = value.toInt();
    }
    // Flushes the last block when the text does not end with a blank line.
    flush();
    return packages;
}

QString processorListText(const QList<ProcessorEntry> &processors)
{
    QString text;
    for (const ProcessorEntry &p : processors)
        text += QStringLiteral("%1 (%2 cores)").arg(p.version).arg(p.cores);
    return text;
}

QString operatingSystemName(const QByteArray &osRelease)
{
    QHash<QByteArray, QString> fields;
    for (const QByteArray &line : osRelease.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || line.startsWith('#'))
            continue;
        QByteArray value = line.mid(equals + 1).trimmed();
        // Strips one pair of matching quotes, so NAME="Foo" gives Foo; a value like "Foo' keeps
        // its quotes.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        fields.insert(line.left(equals).trimmed(), QString::fromUtf8(value));
    }
    const QString name = fields.value("NAME");
    if (name.isEmpty())
        return fields.value("PRETTY_NAME");
    // The trim drops the trailing space when VERSION is missing, so "Foo " becomes "Foo".
    return (name + QLatin1Char(' ') + fields.value("VERSION")).trimmed();
}

MachineFacts readMachineFacts()
{
    using namespace rv::platform;
    MachineFacts facts;
    const BoardIdentity board = boardIdentity();
    facts.boardManufacturer = board.manufacturer;
    facts.boardModel = board.model;
    facts.boardVersion = board.version;
    facts.operatingSystem = operatingSystemName(osReleaseText());
    const QByteArray table = smbiosTable();
    // The SMBIOS table wins whenever it holds any bytes; cpuinfo is read only when the table is
    // empty.
    facts.processors = processorListText(table.isEmpty() ? cpuinfoProcessors(cpuInfoText()) : smbiosProcessors(table));
    facts.memoryBytes = memoryStatus().totalBytes;
    const GraphicsAdapter adapter = firstGraphicsAdapter();
    facts.graphicsName = adapter.name;
    facts.graphicsMemoryBytes = adapter.memoryBytes;
    return facts;
}

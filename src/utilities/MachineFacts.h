#pragma once
// The machine facts of the about window, gathered from the platform layer and worded here.
// The parsers take bytes, so that they can be fed captured tables and fuzzed. GUI-free.
#include <QByteArray>
#include <QList>
#include <QString>

struct ProcessorEntry
{
    QString version;   // the processor's own name, trimmed
    int cores = 0;
    bool operator==(const ProcessorEntry &) const = default;
};

// The Processor Information structures (type 4) of a raw SMBIOS structure table, in table
// order. Stops at the end-of-table structure or at the first structure that does not fit in
// the bytes; never reads outside 'table'.
QList<ProcessorEntry> smbiosProcessors(const QByteArray &table);

// The processor packages of a /proc/cpuinfo text, one entry per "physical id" in order of
// first appearance (one entry when the text has no such field).
QList<ProcessorEntry> cpuinfoProcessors(const QByteArray &cpuinfo);

// "name (n cores)" for each entry, written one after the other with nothing between them.
QString processorListText(const QList<ProcessorEntry> &processors);

// "NAME VERSION" of an os-release text (PRETTY_NAME when NAME is missing).
QString operatingSystemName(const QByteArray &osRelease);

struct MachineFacts
{
    QString boardManufacturer, boardModel, boardVersion;
    QString operatingSystem;
    QString processors;          // processorListText of the SMBIOS table, else of cpuinfo
    quint64 memoryBytes = 0;
    QString graphicsName;
    quint64 graphicsMemoryBytes = 0;   // 0 when its driver does not tell it
};

// Reads every fact afresh. Takes a few milliseconds; any thread.
MachineFacts readMachineFacts();

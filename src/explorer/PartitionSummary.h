#pragma once
// The one-line summary of a volume shown in the menu bar when a drive root is selected: bus,
// capacity, file system, free space and used share. GUI-free; the volume queries may wait on a
// slow device, so it runs on a background thread.
#include <QString>

// The words of the line, read once on the GUI thread from the language file.
struct PartitionWords
{
    QString partition, capacity, diskType, fileSystem, free, usedShare;
    QString colon;   // ": ", with the non-breaking space French puts before it
};
PartitionWords partitionWords(int languageNumber);

// "Partition /media/stick  Capacité : 14,91 Go  -  Type de disque : USB  -  ..." for the volume
// whose root is 'root'. Sizes that cannot be read show as -1 bytes and a used share of 0%.
// Any thread.
QString partitionSummary(const QString &root, const PartitionWords &words);

// The used share of a volume, "37%": (total − free) / total, no decimals; "0%" when the total
// is unknown.
QString usedShareText(qint64 total, qint64 free);

/*
 * Builds the one-line description of a volume shown to the user: its root, capacity, bus type,
 * file system, free space and used share, each after a label read from the application's texts for
 * the section.
 */
#include "PartitionSummary.h"

#include "Formatting.h"
#include "Volumes.h"

namespace {

const QString kSection = QStringLiteral("FenetrePrincipale");

QString word(const char *key)
{
    return appText(kSection, QLatin1String(key));
}

QString sizeText(qint64 bytes)
{
    // A negative count stands for unknown space and reads "-1 " followed by the byte unit word.
    return bytes < 0 ? QStringLiteral("-1 ") + word("STR_FILE_SIZE_IN_BT") : FormatSize(quint64(bytes));
}

} // namespace

PartitionWords partitionWords(int languageNumber)
{
    PartitionWords w;
    w.partition = word("StrPartition");
    w.capacity = word("StrCapacite");
    w.diskType = word("StrTypeDeDisque");
    w.fileSystem = word("StrSysteme");
    w.free = word("StrLibre");
    w.usedShare = word("StrTauxDoccupation");
    // Language number 0 puts a no-break space before the colon.
    w.colon = languageNumber == 0 ? QStringLiteral("\u00A0: ") : QStringLiteral(": ");
    return w;
}

QString usedShareText(qint64 total, qint64 free)
{
    if (total <= 0 || free < 0)
        return QStringLiteral("0%");
    // With a total of 200 and 50 free this gives "75%". With free a little over the total, say
    // 1001 of 1000, the share rounds to "-0", and stripping the sign leaves "0%".
    QString share = QString::number(double(total - free) / double(total) * 100.0, 'f', 0);
    if (share.startsWith(QLatin1Char('-')))
        share.remove(0, 1);
    return share + QLatin1Char('%');
}

QString partitionSummary(const QString &root, const PartitionWords &w)
{
    const rv::platform::VolumeSpace space = rv::platform::volumeSpace(root);
    const qint64 total = space.valid ? space.total : -1;
    const qint64 free = space.valid ? space.available : -1;
    const QString separator = QStringLiteral("  -  ");
    return w.partition + QLatin1Char(' ') + root + QStringLiteral("  ")
           + w.capacity + w.colon + sizeText(total) + separator
           + w.diskType + w.colon + BusTypeText(DriveBusType(root)) + separator
           + w.fileSystem + w.colon + DriveFileSystem(root) + separator
           + w.free + w.colon + sizeText(free) + separator
           + w.usedShare + w.colon + usedShareText(total, free);
}

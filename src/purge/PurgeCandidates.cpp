/*
 * Builds the list of folders the purge can offer: platform special folders, the temporary folder
 * and "/var/tmp" are gathered in a fixed order. A later pass keeps only the distinct, non-empty
 * folders that exist.
 */
#include "PurgeCandidates.h"

#include "Formatting.h"

#include <QDir>
#include <QFileInfo>

QStringList builtInPurgeCandidates()
{
    const QString localData = SpecialFolderPath(CSIDL_LOCAL_APPDATA);
    QString temp = QDir::tempPath();   // $TMPDIR, else /tmp
    if (!temp.endsWith(QLatin1Char('/')))
        temp += QLatin1Char('/');
    // An unset local data folder yields an empty candidate rather than "/Temp" at the root, and
    // the filter below then drops it.
    return {SpecialFolderPath(CSIDL_INTERNET_CACHE),
            localData.trimmed().isEmpty() ? QString() : localData + QLatin1String("/Temp"),
            temp,
            SpecialFolderPath(CSIDL_RECENT),
            SpecialFolderPath(CSIDL_COOKIES),
            QStringLiteral("/var/tmp"),
            SpecialFolderPath(CSIDL_HISTORY)};
}

QStringList keptPurgeCandidates(const QStringList &candidates)
{
    QStringList kept;
    for (const QString &candidate : candidates) {
        const QString text = candidate.trimmed();
        if (text.isEmpty() || kept.contains(text) || !QFileInfo(text).isDir())
            continue;
        kept.append(text);
    }
    return kept;
}

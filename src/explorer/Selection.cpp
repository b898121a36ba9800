/*
 * Builds the status-pane texts and the selection helpers from plain values. appStatusWords()
 * fetches the words, objectCountText() and selectionText() join them with FormatCount() and
 * FormatSize(), and the inverse-selection helpers work on one flag per list row.
 */
#include "Selection.h"

#include "Formatting.h"

namespace {
const QString kSection = QStringLiteral("FenetrePrincipale");
}

StatusWords appStatusWords()
{
    return {appText(kSection, QStringLiteral("Str1ObjetDans")), appText(kSection, QStringLiteral("StrObjets")),
            appText(kSection, QStringLiteral("StrSelection")), appText(kSection, QStringLiteral("StrSelections")),
            appSizeWords()};
}

QString objectCountText(qint64 count, const StatusWords &words)
{
    // A negative count is treated like zero, so the pane is cleared.
    if (count <= 0)
        return {};
    if (count == 1)
        return words.oneObject;
    return FormatCount(count) + QLatin1Char(' ') + words.objects;
}

std::optional<QString> selectionText(const SelectionSnapshot &snapshot, const ItemSizeFunction &sizeOf,
                                     const StatusWords &words)
{
    const qint64 count = snapshot.selected.size();
    // Nothing selected gives an empty text rather than nullopt, so the pane is cleared instead of
    // keeping its old text.
    if (count == 0)
        return QString();
    try {
        if (count == 1) {
            const quint64 size = sizeOf(snapshot.selected.first());
            return FormatCount(count) + QLatin1Char(' ') + words.selection + QLatin1Char(' ') + FormatSize(size, words.sizes);
        }
        quint64 total = 0;
        if (count == snapshot.itemCount && !snapshot.shownFolder.isEmpty()) {
            // The whole folder is selected: one walk of the folder instead of one per item.
            total = sizeOf({snapshot.shownFolder, true});
        } else {
            for (const SelectionItem &item : snapshot.selected)
                total += sizeOf(item);
        }
        // For several items a zero total clears the pane, while a single item above still shows
        // its size even at 0 bytes.
        if (total == 0)
            return QString();
        return FormatCount(count) + QLatin1Char(' ') + words.selections + QLatin1Char(' ') + FormatSize(total, words.sizes);
    } catch (...) {
        return std::nullopt;
    }
}

bool canInverseSelection(qint64 itemCount, qint64 selectedCount)
{
    // Example: 3 items with 1 selected gives false, and 10 items with none selected gives false
    // too.
    return itemCount >= 4 && selectedCount >= 1;
}

QList<bool> invertedSelection(const QList<bool> &selected, const QList<bool> &isFolder, bool includeFolders)
{
    QList<bool> result = selected;
    for (qsizetype i = 0; i < result.size(); ++i) {
        // A row beyond the end of isFolder counts as a file, so it is always inverted.
        const bool folder = i < isFolder.size() && isFolder[i];
        if (!folder || includeFolders)
            result[i] = !result[i];
    }
    return result;
}

QString lastPathName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

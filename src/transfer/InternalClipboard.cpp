/*
 * Fills and empties the four parallel lists together, so one index names the same item in each,
 * and emits pendingChanged only when the clipboard passes between absent and pending.
 */
#include "InternalClipboard.h"

void TInternalClipboard::record(const QList<SelectedItem> &items, const QString &operation)
{
    if (items.isEmpty())
        return;
    const bool wasPending = isPending();
    m_paths.clear();
    m_operations.clear();
    m_kinds.clear();
    m_nativePaths.clear();
    for (const SelectedItem &item : items) {
        m_paths << item.path;
        m_nativePaths << item.native();
        m_operations << operation;
        m_kinds << (item.isFolder ? KindFolder : KindFile);
    }
    // A record over a clipboard that was already pending replaces it without a signal.
    if (!wasPending)
        emit pendingChanged(true);
}

void TInternalClipboard::clear()
{
    const bool wasPending = isPending();
    m_paths.clear();
    m_nativePaths.clear();
    m_operations.clear();
    m_kinds.clear();
    if (wasPending)
        emit pendingChanged(false);
}

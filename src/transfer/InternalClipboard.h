#pragma once
// The internal clipboard of Copy, Cut and Paste: the system clipboard is left alone. Three
// parallel lists, one entry per recorded item in selection order: the full path, the
// operation ("1" Copy, "2" Cut) and the kind ("1" file, "2" folder). Either absent (empty
// lists: at start, after a paste or a cancel) or pending; Paste is enabled exactly while it
// is pending, which pendingChanged() tells. GUI thread only.
#include "SelectionList.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// An item of the file list's selection.
using SelectedItem = SelectionItem;

class TInternalClipboard : public QObject
{
    Q_OBJECT
public:
    static inline const QString OperationCopy = QStringLiteral("1");
    static inline const QString OperationCut = QStringLiteral("2");
    static inline const QString KindFile = QStringLiteral("1");
    static inline const QString KindFolder = QStringLiteral("2");

    explicit TInternalClipboard(QObject *parent = nullptr) : QObject(parent) {}

    // Replaces whatever is pending by 'items' with 'operation'. An empty list leaves the
    // clipboard as it was (the caller tells the user there is nothing selected).
    void record(const QList<SelectedItem> &items, const QString &operation);
    // Discards the clipboard (Escape, or after a paste).
    void clear();

    bool isPending() const { return !m_paths.isEmpty(); }
    const QStringList &paths() const { return m_paths; }
    const QStringList &operations() const { return m_operations; }
    const QStringList &kinds() const { return m_kinds; }
    // The same paths by their real bytes (a name that is not UTF-8 only survives here).
    const QList<QByteArray> &nativePaths() const { return m_nativePaths; }

signals:
    void pendingChanged(bool pending);

private:
    QStringList m_paths;
    QStringList m_operations;
    QStringList m_kinds;
    QList<QByteArray> m_nativePaths;
};

#pragma once
// The trash shown in the file list's place when the tree's trash is chosen: its entries with
// their original places and deletion dates, a line that counts them, and a context menu to put
// entries back or delete them for good (after a question). Delete does the same as the menu.
// GUI thread only; the work runs in the background through TrashListModel.
#include <QWidget>

class QLabel;
class QMenu;
class QTableView;
class TrashListModel;

class TrashList : public QWidget
{
    Q_OBJECT
public:
    explicit TrashList(QWidget *parent = nullptr);

    TrashListModel *trashModel() const { return m_model; }
    QTableView *view() const { return m_view; }

    // Reads the trash again.
    void reload();
    // The rows selected, in order.
    QList<int> selectedRows() const;
    // Puts the selected entries back.
    void restoreSelected();
    // Deletes the selected entries for good, after a question when 'confirm'.
    void deleteSelected(bool confirm = true);
    // The context menu for the selection (owned by the caller): "Restaurer" and
    // "Supprimer définitivement", disabled without a selection or while work runs.
    QMenu *createContextMenu(QWidget *parent);

    // Message boxes for errors (on by default; tests turn them off and read the signal).
    void setShowErrorMessages(bool show) { m_showErrors = show; }

signals:
    // Some entries could not be put back or deleted: one text each.
    void errorsOccurred(const QStringList &errors);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCount();
    void showErrors(const QStringList &errors);

    TrashListModel *m_model;
    QTableView *m_view;
    QLabel *m_count;
    bool m_showErrors = true;
};

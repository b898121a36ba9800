#pragma once
// The file list: the entries of the shown folder in a report view of four columns.
//
// Double-click opens a file with its default application or enters a folder; F2 or a slow
// click renames in place, never replacing another item; the context menu offers Open,
// Open with…, Rename, Delete (to the trash, after a confirmation) and Properties. While a
// name is being edited the list does not refresh itself: a refresh asked meanwhile runs when
// the edit ends.
// GUI thread only; reads of a folder run on workers owned by the list's model.
#include "SelectionList.h"

#include <QTableView>

class ShellListModel;

class ShellList : public QTableView
{
    Q_OBJECT
public:
    explicit ShellList(QWidget *parent = nullptr);

    ShellListModel *listModel() const { return m_model; }

    void setFolder(const QString &path);
    void setFolderNative(const QByteArray &path);
    QString folder() const;
    QByteArray folderNative() const;

    SelectionList selectionList() const;
    int itemCount() const;
    int selectedCount() const;
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    // Reads the folder again (deferred to the end of a name edit).
    void refresh();

    // Opens the item of 'row': enters a folder (folderActivated), opens a file with its
    // default application (an argument list, never a shell).
    void openRow(int row);
    void renameCurrent();
    // Moves the items to the trash; asks first when 'confirm'. Returns the errors met (also
    // shown in a message box when error messages are on) and refreshes the list.
    QStringList deleteItems(const SelectionList &items, bool confirm = true);
    void showProperties(int row);
    void openWith(int row);

    // The text shown in the list area in place of the items (a folder that cannot be read);
    // empty while the list shows its folder.
    QString notice() const;

    // Message boxes for errors (on by default; tests turn them off and read the signals).
    void setShowErrorMessages(bool show) { m_showErrors = show; }

signals:
    void selectionChanged();
    void populated();
    void editingStarted();
    void editingFinished();
    void folderActivated(const QString &path, const QByteArray &nativePath);
    void errorOccurred(const QString &message);

protected:
    // A new font (the preferences) gives the rows a height to match.
    void changeEvent(QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reportError(const QString &message);
    void showNotice(const QString &text);
    QList<int> selectedRowsInOrder() const;

    ShellListModel *m_model;
    bool m_showErrors = true;
    bool m_refreshPending = false;
    bool m_wasEditing = false;
    int m_selectedAtPress = 0;          // how many items were selected when the mouse went down
    class QLabel *m_notice = nullptr;   // over the viewport while the folder cannot be shown
};

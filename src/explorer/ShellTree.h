#pragma once
// The folder tree at the left of the explorer, on a lazy FolderTreeModel.
// GUI thread only.
#include <QTreeView>

class FolderTreeModel;

class ShellTree : public QTreeView
{
    Q_OBJECT
public:
    explicit ShellTree(QWidget *parent = nullptr);

    FolderTreeModel *treeModel() const { return m_model; }

    // Selects, expands up to and shows the folder, then starts editing its name if 'edit'.
    // The branches on the way are read in the background when they are not yet: true when it
    // was done at once, false when it is done once they are read (or never, when the folder
    // is not in the tree). A choice of the user's meanwhile, or a newer call, drops it. Does
    // not emit folderSelected. A folder inside the place that holds the selected node is
    // selected there, else under its volume.
    bool selectPath(const QByteArray &path, bool edit = false);
    QByteArray selectedPath() const;
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Starts editing the selected folder's name.
    void editSelected();
    // Reads the volumes and every read branch again (in the background), keeping expansion
    // and selection.
    void refresh();

signals:
    // The user chose a folder.
    void folderSelected(const QString &path, const QByteArray &nativePath);
    // The user chose the trash's place.
    void trashSelected();
    void folderExpanded(const QString &path);
    void folderCollapsed(const QString &path);
    void errorOccurred(const QString &message);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    void showSelected(const QModelIndex &index, bool edit);

    FolderTreeModel *m_model;
    bool m_selecting = false;   // the selection moves by program, not by the user
    QByteArray m_wanted;        // a selectPath() waiting for its branches
    bool m_editWanted = false;
};

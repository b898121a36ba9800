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

    // Selects, expands up to and shows the folder; false when it is not in the tree. Does
    // not emit folderSelected.
    bool selectPath(const QByteArray &path);
    QByteArray selectedPath() const;
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Starts editing the selected folder's name.
    void editSelected();
    // Reads the volumes and every read branch again, keeping expansion and selection.
    void refresh();

signals:
    // The user chose a folder.
    void folderSelected(const QString &path, const QByteArray &nativePath);
    void folderExpanded(const QString &path);
    void folderCollapsed(const QString &path);
    void errorOccurred(const QString &message);

private:
    FolderTreeModel *m_model;
    bool m_selecting = false;
};

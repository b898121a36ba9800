#pragma once
// Keeps the folder tree, the file list and the path combo on one folder and holds the
// back/forward history. Each of the three may be missing. A choice in any of them goes
// through navigate(), which moves the other two and emits folderChanged once.
// GUI thread only: it drives the three views directly.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

class ShellCombo;
class ShellList;
class ShellTree;

class RVShellLink : public QObject
{
    Q_OBJECT
public:
    explicit RVShellLink(QObject *parent = nullptr);

    void setTree(ShellTree *tree);
    void setList(ShellList *list);
    void setCombo(ShellCombo *combo);

    QString currentFolder() const;
    QByteArray currentFolderNative() const { return m_current; }

    // Goes to the folder 'path' (absolute; "." and ".." resolved, links kept). False, with
    // nothing changed, when it is not a folder that can be shown.
    bool navigate(const QString &path);
    bool navigateNative(const QByteArray &path);
    bool back();
    bool forward();
    bool canGoBack() const { return !m_back.isEmpty(); }
    bool canGoForward() const { return !m_forward.isEmpty(); }
    // Forgets the history (the current folder stays).
    void clearHistory();

    // Focus follows the mouse over the list and the tree, unless a name is being edited or
    // the list or the combo has the focus, and only while the window is active.
    void setFocusFollowsMouse(bool on);

signals:
    void folderChanged(const QString &path);
    void historyChanged();
    // A path typed in the combo that is not a folder.
    void navigationFailed(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const QByteArray &path);
    bool focusCanMove() const;

    QPointer<ShellTree> m_tree;
    QPointer<ShellList> m_list;
    QPointer<ShellCombo> m_combo;
    QByteArray m_current;
    QList<QByteArray> m_back;
    QList<QByteArray> m_forward;
    bool m_focusFollowsMouse = false;
};

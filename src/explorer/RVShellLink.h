#pragma once
// Keeps the folder tree, the file list and the path combo on one folder and holds the
// back/forward history. Each of the three may be missing. A choice in any of them goes
// through navigate(), which moves the other two and emits folderChanged once.
// GUI thread only: it drives the three views directly.
//
// Whether a place is a folder is asked on the background pool (a folder on a mount that does
// not answer would hold the window's thread): navigate(), back() and forward() return at once,
// and the views move when the answer comes. A newer request makes an older one's answer void.
#include "BackgroundPool.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class ShellCombo;
class ShellList;
class ShellTree;

class RVShellLink : public QObject
{
    Q_OBJECT
public:
    explicit RVShellLink(QObject *parent = nullptr);
    ~RVShellLink() override;

    void setTree(ShellTree *tree);
    void setList(ShellList *list);
    void setCombo(ShellCombo *combo);

    QString currentFolder() const;
    QByteArray currentFolderNative() const { return m_current; }

    // Goes to the folder 'path' (absolute; "." and ".." resolved, links kept) once the check
    // that it is a folder has come back; navigationFailed(path) otherwise, with nothing
    // changed. False at once for a path that is not absolute.
    bool navigate(const QString &path);
    bool navigateNative(const QByteArray &path);
    // A path typed in the combo. A folder is shown; a file shows its folder, then
    // fileLocated(path) names it; anything else leaves everything as it is, the typed text
    // included, and typedPathRefused() gives the reason (an errno value; 0 for a path that
    // is not absolute).
    void enterTyped(const QString &path);
    // Goes to the first of 'paths' that is a folder (the start folder and its fallbacks).
    void navigateFirstOf(const QList<QByteArray> &paths);
    // Back or forward to the nearest place of the history that is still a folder (places
    // gone since are dropped). False at once when the history is empty that way.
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
    // A place asked for that is not a folder (typed in the combo, or gone since).
    void navigationFailed(const QString &path);
    // The file a typed path named, once its folder is shown.
    void fileLocated(const QByteArray &path);
    void typedPathRefused(const QString &typed, int error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Step { To, Back, Forward };
    // Checks 'candidates' in order on the background pool; 'found' gets the index of the first
    // folder (-1: none) on this thread, unless a newer check began meanwhile.
    void checkFolders(const QList<QByteArray> &candidates, std::function<void(int found)> found);
    void goTo(const QByteArray &target);
    void step(Step direction);
    void show(const QByteArray &path);
    bool focusCanMove() const;

    QPointer<ShellTree> m_tree;
    QPointer<ShellList> m_list;
    QPointer<ShellCombo> m_combo;
    QByteArray m_current;
    QList<QByteArray> m_back;
    QList<QByteArray> m_forward;
    bool m_focusFollowsMouse = false;
    quint64 m_lastCheck = 0;
    std::shared_ptr<rv::platform::ReturnPath> m_return;
};

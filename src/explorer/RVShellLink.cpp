/*
 * Keeps the tree, the list and the combo on one folder. A navigation request is cleaned to an
 * absolute path and checked with isDirectory on the background pool; the answer is posted back to
 * this thread through m_return and applied by goTo or step. Every check takes a new m_lastCheck id
 * and drops answers carrying an older one, so only the latest request moves the views. goTo pushes
 * the current folder onto the back list and clears forward, step walks one list from its end, and
 * show sets m_current, moves the views that differ and emits folderChanged.
 */
#include "RVShellLink.h"

#include "DirReader.h"
#include "ShellCombo.h"
#include "ShellList.h"
#include "ShellTree.h"

#include <cerrno>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>

using namespace rv::platform;

namespace {

// "/a/./b/../c/" → "/a/c"; empty when not absolute.
QByteArray cleanAbsolute(const QByteArray &path)
{
    if (!path.startsWith('/'))
        return {};
    // ".." at the root is dropped rather than refused, so "/../a" gives "/a". Empty segments from
    // doubled or trailing slashes are skipped.
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else {
            parts.append(part);
        }
    }
    QByteArray clean;
    for (const QByteArray &part : parts)
        clean.append('/').append(part);
    // When every segment is removed, as for "/" or "/a/..", the result is the root.
    return clean.isEmpty() ? QByteArrayLiteral("/") : clean;
}

} // namespace

RVShellLink::RVShellLink(QObject *parent) : QObject(parent), m_return(ReturnPath::create(this))
{
    setObjectName(QStringLiteral("RVShellLink"));
}

RVShellLink::~RVShellLink()
{
    m_return->close();
}

void RVShellLink::setTree(ShellTree *tree)
{
    m_tree = tree;
    connect(tree, &ShellTree::folderSelected, this,
            [this](const QString &, const QByteArray &path) { navigateNative(path); });
    // The filter is also installed here, for a view set after setFocusFollowsMouse(true).
    if (m_focusFollowsMouse)
        tree->viewport()->installEventFilter(this);
}

void RVShellLink::setList(ShellList *list)
{
    m_list = list;
    connect(list, &ShellList::folderActivated, this,
            [this](const QString &, const QByteArray &path) { navigateNative(path); });
    if (m_focusFollowsMouse)
        list->viewport()->installEventFilter(this);
}

void RVShellLink::setCombo(ShellCombo *combo)
{
    m_combo = combo;
    connect(combo, &ShellCombo::pathEntered, this, &RVShellLink::enterTyped);
    // What was typed goes: the combo shows the current folder again.
    connect(this, &RVShellLink::navigationFailed, combo, [this] {
        if (m_combo)
            m_combo->setPath(currentFolder());
    });
}

QString RVShellLink::currentFolder() const
{
    return displayName(m_current);
}

bool RVShellLink::navigate(const QString &path)
{
    return navigateNative(nativePath(path));
}

bool RVShellLink::navigateNative(const QByteArray &path)
{
    const QByteArray target = cleanAbsolute(path);
    if (target.isEmpty()) {
        // A relative path fails at once, before any check, and the history stays as it is.
        emit navigationFailed(displayName(path));
        return false;
    }
    // The failure signal names the path as given, not the cleaned one. Returning true only means
    // the check was started.
    checkFolders({target}, [this, path, target](int found) {
        if (found < 0)
            emit navigationFailed(displayName(path));
        else
            goTo(target);
    });
    return true;
}

void RVShellLink::enterTyped(const QString &path)
{
    const QByteArray target = cleanAbsolute(nativePath(path));
    if (target.isEmpty()) {
        emit typedPathRefused(path, 0);
        return;
    }
    // This shares m_lastCheck with checkFolders, so a typed path voids a pending navigation, and a
    // later navigation voids this one.
    const quint64 id = ++m_lastCheck;
    runInBackground([this, back = m_return, path, target, id] {
        int error = 0;
        // A folder needs no stat. Otherwise statFollow tells something that exists from a missing
        // or unreachable path, and the errno of the latter is passed on.
        bool folder = isDirectory(target);
        NodeStat st;
        if (!folder && !statFollow(target, st))
            error = errno;
        back->post([this, id, path, target, folder, error] {
            if (id != m_lastCheck)
                return;
            if (folder) {
                goTo(target);
            } else if (error != 0) {
                emit typedPathRefused(path, error);
            } else {
                // Something that exists but is not a folder: its parent is shown first, then
                // fileLocated names it.
                goTo(splitPath(target).parent);
                emit fileLocated(target);
            }
        });
    });
}

void RVShellLink::navigateFirstOf(const QList<QByteArray> &paths)
{
    QList<QByteArray> targets;
    for (const QByteArray &path : paths) {
        // Relative entries are dropped before the check, so 'found' indexes 'targets', not
        // 'paths'. Nothing is emitted when none of them is a folder.
        if (const QByteArray target = cleanAbsolute(path); !target.isEmpty())
            targets.append(target);
    }
    checkFolders(targets, [this, targets](int found) {
        if (found >= 0)
            goTo(targets[found]);
    });
}

void RVShellLink::goTo(const QByteArray &target)
{
    // Going to the current folder changes nothing, the history included.
    if (target == m_current)
        return;
    // The first navigation, with no current folder yet, adds nothing to the back list.
    if (!m_current.isEmpty())
        m_back.append(m_current);
    m_forward.clear();
    show(target);
    emit historyChanged();
}

bool RVShellLink::back()
{
    if (m_back.isEmpty()) {
        // historyChanged is still emitted even though nothing moves.
        emit historyChanged();
        return false;
    }
    step(Step::Back);
    return true;
}

bool RVShellLink::forward()
{
    if (m_forward.isEmpty()) {
        emit historyChanged();
        return false;
    }
    step(Step::Forward);
    return true;
}

// The nearest place first; the places passed over (gone since) leave the history.
void RVShellLink::step(Step direction)
{
    const QList<QByteArray> &from = direction == Step::Back ? m_back : m_forward;
    // The list is reversed, so index 0 is the nearest place: with m_back = [A, B, C], C is checked
    // first.
    QList<QByteArray> candidates(from.crbegin(), from.crend());
    checkFolders(candidates, [this, direction, candidates](int found) {
        QList<QByteArray> &source = direction == Step::Back ? m_back : m_forward;
        QList<QByteArray> &other = direction == Step::Back ? m_forward : m_back;
        if (QList<QByteArray>(source.crbegin(), source.crend()) != candidates)
            return;   // the history changed meanwhile
        // Every candidate up to and including the one found leaves the source list, and the whole
        // list goes when none is found. Example: back [A, B, C] where C is gone and B is a folder:
        // found = 1, passed = 2, back becomes [A], and the current folder moves to forward.
        const qsizetype passed = found < 0 ? candidates.size() : found + 1;
        source.remove(source.size() - passed, passed);
        if (found >= 0) {
            other.append(m_current);
            show(candidates[found]);
        }
        emit historyChanged();
    });
}

void RVShellLink::checkFolders(const QList<QByteArray> &candidates, std::function<void(int)> found)
{
    // Taking a new id here voids the answer of any check still pending.
    const quint64 id = ++m_lastCheck;
    runInBackground([this, back = m_return, candidates, id, found = std::move(found)] {
        int first = -1;
        // The loop stops at the first folder, so later candidates are not checked.
        for (int i = 0; i < candidates.size() && first < 0; ++i) {
            if (isDirectory(candidates[i]))
                first = i;
        }
        back->post([this, id, first, found] {
            if (id == m_lastCheck)
                found(first);
        });
    });
}

void RVShellLink::clearHistory()
{
    m_back.clear();
    m_forward.clear();
    emit historyChanged();
}

void RVShellLink::show(const QByteArray &path)
{
    m_current = path;
    // A view is moved only when it is not on the path already, so the view that started the
    // navigation is not set again.
    if (m_tree && m_tree->selectedPath() != path)
        m_tree->selectPath(path);
    if (m_list && m_list->folderNative() != path)
        m_list->setFolderNative(path);
    if (m_combo)
        m_combo->setPath(displayName(path));
    emit folderChanged(displayName(path));
}

void RVShellLink::setFocusFollowsMouse(bool on)
{
    m_focusFollowsMouse = on;
    // Both views get the filter added or removed. A view not set yet is skipped and gets the
    // filter in setTree or setList.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_tree.data()),
                                    static_cast<QAbstractItemView *>(m_list.data())}) {
        if (!view)
            continue;
        if (on)
            view->viewport()->installEventFilter(this);
        else
            view->viewport()->removeEventFilter(this);
    }
}

bool RVShellLink::focusCanMove() const
{
    // Focus stays where it is while a name is being edited in either view, or while the combo or
    // its line edit has the focus.
    const bool editing = (m_tree && m_tree->isEditing()) || (m_list && m_list->isEditing());
    const bool comboHasFocus = m_combo && (m_combo->hasFocus() || m_combo->lineEdit()->hasFocus());
    return !editing && !comboHasFocus;
}

bool RVShellLink::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && m_focusFollowsMouse) {
        QWidget *view = nullptr;
        if (m_list && watched == m_list->viewport())
            view = m_list;
        else if (m_tree && watched == m_tree->viewport())
            view = m_tree;
        // The focus is taken only when the window is active and the view does not already have it.
        if (view && view->window()->isActiveWindow() && !view->hasFocus() && focusCanMove())
            view->setFocus(Qt::MouseFocusReason);
    }
    // The event is never consumed, so the view still receives every mouse move.
    return QObject::eventFilter(watched, event);
}

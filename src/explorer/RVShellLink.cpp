#include "RVShellLink.h"

#include "DirReader.h"
#include "ShellCombo.h"
#include "ShellList.h"
#include "ShellTree.h"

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
    return clean.isEmpty() ? QByteArrayLiteral("/") : clean;
}

bool isFolder(const QByteArray &path)
{
    return isDirectory(path);
}

} // namespace

RVShellLink::RVShellLink(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RVShellLink"));
}

void RVShellLink::setTree(ShellTree *tree)
{
    m_tree = tree;
    connect(tree, &ShellTree::folderSelected, this,
            [this](const QString &, const QByteArray &path) { navigateNative(path); });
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
    connect(combo, &ShellCombo::pathEntered, this, [this](const QString &path) {
        if (!navigate(path)) {
            emit navigationFailed(path);
            if (m_combo)
                m_combo->setPath(currentFolder());
        }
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
    if (target.isEmpty() || !isFolder(target))
        return false;
    if (target == m_current)
        return true;
    if (!m_current.isEmpty())
        m_back.append(m_current);
    m_forward.clear();
    show(target);
    emit historyChanged();
    return true;
}

bool RVShellLink::back()
{
    while (!m_back.isEmpty()) {
        const QByteArray target = m_back.takeLast();
        if (!isFolder(target))
            continue;   // gone since: skip it
        m_forward.append(m_current);
        show(target);
        emit historyChanged();
        return true;
    }
    emit historyChanged();
    return false;
}

bool RVShellLink::forward()
{
    while (!m_forward.isEmpty()) {
        const QByteArray target = m_forward.takeLast();
        if (!isFolder(target))
            continue;
        m_back.append(m_current);
        show(target);
        emit historyChanged();
        return true;
    }
    emit historyChanged();
    return false;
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
        if (view && view->window()->isActiveWindow() && !view->hasFocus() && focusCanMove())
            view->setFocus(Qt::MouseFocusReason);
    }
    return QObject::eventFilter(watched, event);
}

#pragma once
// The favourite entries of the main window's menu "Favoris": one entry per favourite after the
// menu's own commands, in store order, captioned with the path; the entry of a path that is
// gone shows disabled. Choosing an entry opens its favourite: a file with the desktop's
// default application (and into the desktop's recent files), a folder in the main window.
// GUI thread only.
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QWidget;

class FavouritesMenu : public QObject
{
    Q_OBJECT
public:
    // 'menu' holds the fixed commands; the favourites go after them. 'showFolder' shows a
    // favourite folder in the main window; messages are shown over 'window'.
    FavouritesMenu(QMenu *menu, QWidget *window, std::function<void(const QString &)> showFolder);

    // Drops the favourite entries and adds them again from the store.
    void rebuild();

    // The favourites list: the paths of the entries, in menu order.
    QStringList paths() const { return m_paths; }
    QList<QAction *> entries() const { return m_entries; }

    // The open step of an entry. A file that exists (links followed) is opened; when the
    // opener fails, the user is told with the path and code 31 (no application for it). A
    // folder is shown in the main window. A path that is neither does nothing.
    void open(const QString &path);

    // How a file is opened: the platform's launcher, unless a test installs its own. Returns
    // whether the opener could be started.
    using Opener = std::function<bool(const QByteArray &nativePath)>;
    static void setOpener(Opener opener);

private:
    QAction *addEntry(const QString &path);

    QPointer<QMenu> m_menu;
    QPointer<QWidget> m_window;
    std::function<void(const QString &)> m_showFolder;
    QList<QAction *> m_entries;
    QStringList m_paths;
};

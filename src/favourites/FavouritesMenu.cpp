/*
 * Rebuilds the favourite entries of a menu from the store: each path becomes an action with an
 * icon chosen by kind and an escaped caption, and is recorded in m_entries and m_paths in store
 * order. Triggering an entry calls open with its path, which stats the path and sends folders to
 * the showFolder callback and files to the opener. The opener is a process-wide function that
 * setOpener replaces. A failed start warns with the path and code; a successful one records the
 * file among recent files.
 */
#include "FavouritesMenu.h"

#include "FavouritesStore.h"
#include "Formatting.h"
#include "ItemLauncher.h"
#include "RecentFiles.h"
#include "UtilityWindow.h"

#include <QAction>
#include <QFile>
#include <QFileIconProvider>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeDatabase>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcFavourites, "ravendole.favourites")

namespace {

// What the open step reports when no application could be started for a file, the number
// the message has always shown for a file without an associated program.
constexpr int kNoApplication = 31;

FavouritesMenu::Opener &opener()
{
    // A function-local static is created on first use and shared by every FavouritesMenu, so
    // setOpener affects all of them.
    static FavouritesMenu::Opener open = [](const QByteArray &path) {
        return rv::platform::openWithDefaultApplication(path);
    };
    return open;
}

QIcon entryIcon(const QString &path)
{
    // The MIME database is built once and reused for every entry.
    static const QMimeDatabase mimes;
    struct stat st;
    // stat follows links, so a link to a folder gets the folder icon.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QFileIconProvider().icon(QFileIconProvider::Folder);
    // Files are typed by extension only, without reading them; the type's theme icon is used, else
    // its generic icon.
    const QMimeType mime = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
}

} // namespace

FavouritesMenu::FavouritesMenu(QMenu *menu, QWidget *window, std::function<void(const QString &)> showFolder)
    : QObject(menu), m_menu(menu), m_window(window), m_showFolder(std::move(showFolder))
{
}

void FavouritesMenu::setOpener(Opener open)
{
    opener() = std::move(open);
}

void FavouritesMenu::rebuild()
{
    // Only actions this object added are deleted, so the menu's fixed commands stay; deleting an
    // action also takes it out of the menu.
    qDeleteAll(m_entries);
    m_entries.clear();
    m_paths.clear();
    if (!m_menu)
        return;
    for (const QString &path : favourites::favouritePaths()) {
        QAction *entry = addEntry(path);
        // The entry for a missing path is kept but disabled, so the entries still match the
        // store's order.
        entry->setEnabled(favourites::pathExists(path));
        m_entries.append(entry);
        m_paths.append(path);
    }
}

QAction *FavouritesMenu::addEntry(const QString &path)
{
    // "&" marks an access key in a caption: doubled, it shows as itself. The entry keeps its
    // path apart from the caption, so a name holding "&" opens as it is.
    QString caption = path;
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    QAction *entry = m_menu->addAction(entryIcon(path), caption);
    entry->setData(path);
    // The path is captured by value, apart from the escaped caption.
    connect(entry, &QAction::triggered, this, [this, path] { open(path); });
    return entry;
}

void FavouritesMenu::open(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // An empty path or a failed stat does nothing and shows no message.
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (m_showFolder)
            m_showFolder(path);
        return;
    }
    if (!opener()(native)) {
        // The message is the path, the language text and the code, separated by spaces.
        const QString message = path + QLatin1Char(' ') + appText(QStringLiteral("FenetrePrincipale"),
                                                                  QStringLiteral("StrNaPasPuetreLanc"))
                                + QLatin1Char(' ') + QString::number(kNoApplication);
        utilwin::prompts().tell(m_window, QMessageBox::Warning, message);
        return;
    }
    QString error;
    // The recent files are updated only after a successful start, and a failure there is only
    // logged.
    if (!rv::platform::addRecentFile(native, QStringLiteral("Ravendole"), QStringLiteral("'ravendole %u'"), &error))
        qCWarning(lcFavourites) << "recent files not updated:" << error;
}

// The favourites of the main window: the entries of the menu "Favoris", the two add commands,
// the manager window and the one-time import of the old favourites.
#include "FavouriteCommands.h"
#include "FavouritesMenu.h"
#include "FormFavoris.h"
#include "Mainform.h"
#include "RVShellLink.h"

#include <QMenu>
#include <QMenuBar>

void TMainform::rebuildFavouritesMenu()
{
    if (!m_favouritesMenu) {
        auto *menu = menuBar()->findChild<QMenu *>(QStringLiteral("MenuFavoris1"));
        if (!menu)
            return;
        m_favouritesMenu = new FavouritesMenu(menu, this, [this](const QString &folder) {
            m_shellLink->navigate(folder);
        });
    }
    m_favouritesMenu->rebuild();
}

void TMainform::ActionAddFolderFavoriExecute()
{
    if (favourites::addSelectedFavourite(this, favourites::AddKind::Folder, selectionList()))
        rebuildFavouritesMenu();
}

void TMainform::ActionAddFileFavoriExecute()
{
    if (favourites::addSelectedFavourite(this, favourites::AddKind::File, selectionList()))
        rebuildFavouritesMenu();
}

void TMainform::GererFavorisClick()
{
    {
        TFormFavoris form(this);
        form.exec();
    }
    rebuildFavouritesMenu();
}

void TMainform::importOldFavourites()
{
    if (favourites::importOldFavourites(this) && m_favouritesMenu)
        rebuildFavouritesMenu();
}

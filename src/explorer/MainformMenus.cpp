// The main menu, the files toolbar, the view toggles, the splitter zoom and the path button.
#include "ActionRules.h"
#include "Formatting.h"
#include "Mainform.h"
#include "SizeChartPage.h"
#include "SettingsKey.h"
#include "ExplorerPreferences.h"
#include "MainformSettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QProgressBar>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

namespace {
// Section under which appText looks up the path button's two clipboard notices.
const QString kSection = QStringLiteral("FenetrePrincipale");

// A menu entry shows its action: its state, icon and shortcut, and its caption unless the
// entry has one of its own.
void mirrorAction(QAction *item, QAction *action)
{
    // An entry created with its own caption carries the "rvOwnCaption" property, so it keeps that
    // text when the action's text changes; every other entry follows the action's text.
    if (!item->property("rvOwnCaption").toBool())
        item->setText(action->text());
    item->setEnabled(action->isEnabled());
    item->setVisible(action->isVisible());
    item->setIcon(action->icon());
    item->setCheckable(action->isCheckable());
    item->setChecked(action->isChecked());
    // The tooltip is copied only when the action has one and it differs, so a tooltip set on the
    // entry itself stays when the action has none.
    if (item->toolTip() != action->toolTip() && !action->toolTip().isEmpty())
        item->setToolTip(action->toolTip());
}
} // namespace

// The object name lets the menu be found by name later; tooltips are turned on so that the
// tooltips copied from the actions show while hovering over the entries.
QMenu *TMainform::addTopMenu(const char *name, const QString &caption)
{
    QMenu *menu = menuBar()->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    menu->setToolTipsVisible(true);
    return menu;
}

// The entry is a separate QAction owned by the menu, not the window's action. When actionName
// names an action that action() finds, the entry copies that action's shortcut and state, follows
// its later changes, and forwards its clicks to it. With a null actionName, or a name that finds
// nothing, the entry is bare and the caller connects it itself, as the "manage favourites" and
// collapse entries do.
QAction *TMainform::addMenuItem(QMenu *menu, const char *name, const char *actionName, const QString &ownCaption)
{
    auto *item = new QAction(menu);
    item->setObjectName(QLatin1String(name));
    // An empty ownCaption leaves the text unset here, so mirrorAction fills it from the action.
    if (!ownCaption.isEmpty()) {
        item->setText(ownCaption);
        item->setProperty("rvOwnCaption", true);
    }
    // A null actionName skips the lookup. Either way, a null target leaves the entry unlinked and
    // out of m_menuItems.
    if (QAction *target = actionName ? action(QLatin1String(actionName)) : nullptr) {
        // The entry shows the shortcut; the window's own copy of the action runs it, so the
        // entry's shortcut only answers inside the open menu.
        item->setShortcut(target->shortcut());
        // Two window-wide actions holding the same key sequence are ambiguous to Qt, which then
        // fires neither of them; limiting the entry to its own widget avoids that.
        item->setShortcutContext(Qt::WidgetShortcut);
        mirrorAction(item, target);
        // Every change of the target (enabled, visible, checked, text, icon) copies its state
        // again. The entry is the connection's context, so the connection ends when the menu
        // destroys the entry.
        connect(target, &QAction::changed, item, [item, target] { mirrorAction(item, target); });
        // For a checkable target, the click toggles the target; its changed signal then sets the
        // entry's check to match the target's.
        connect(item, &QAction::triggered, target, &QAction::trigger);
        m_menuItems.append(item);
    }
    menu->addAction(item);
    return item;
}

// The view toggles are plain checkable entries that start checked. Their handlers read isChecked()
// after Qt has already flipped it, so the handlers see the new state.
QAction *TMainform::addCheckItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setCheckable(true);
    item->setChecked(true);
    return item;
}

// Builds the five top menus from left to right. Entries made through addMenuItem with an action
// name follow the window's actions. Entries made with addAction are the menu's own actions, with
// their own shortcuts such as Ctrl+O and F1.
void TMainform::createMainMenu()
{
    menuBar()->setObjectName(QStringLiteral("MenuPrincipal"));

    QMenu *file = addTopMenu("Fichier1", QStringLiteral("&Fichier"));
    addMenuItem(file, "NouvelleFen", "ActionNouvelleFen");
    file->addSeparator();
    addMenuItem(file, "Quitter1", "ActionQuitter");

    // The favourites themselves are added below the separator by the favourites' own part.
    QMenu *favourites = addTopMenu("MenuFavoris1", QStringLiteral("Fa&voris"));
    addMenuItem(favourites, "Ajouterledossier1", "ActionAddFolderFavori");
    addMenuItem(favourites, "Ajouterlefichier1", "ActionAddFileFavori");
    // No action name is given, so this entry is unlinked; its caption and handler are its own.
    QAction *manage = addMenuItem(favourites, "GererFavoris1", nullptr, QStringLiteral("&Gérer les favoris..."));
    connect(manage, &QAction::triggered, this, &TMainform::GererFavorisClick);
    favourites->addSeparator();

    QMenu *view = addTopMenu("Affichage1", QStringLiteral("&Affichage"));
    // The toggle handlers read these members, so the members must be set before the connections
    // below.
    MenuItemGaugeMemoire1 = addCheckItem(view, "MenuItemGaugeMemoire1", QStringLiteral("Jauge de la mémoire"));
    MenuFichiersToolbar = addCheckItem(view, "MenuFichiersToolbar", QStringLiteral("Barre d'outils des fichiers"));
    MenuGraphiquesToolbar = addCheckItem(view, "MenuGraphiquesToolbar", QStringLiteral("Barre d'outils des graphiques"));
    MenuBarre2Titre = addCheckItem(view, "MenuBarre2Titre", QStringLiteral("Barre de titre"));
    connect(MenuItemGaugeMemoire1, &QAction::triggered, this, &TMainform::MenuItemGaugeMemoireClick);
    connect(MenuFichiersToolbar, &QAction::triggered, this, &TMainform::MenuItemObjetsToolbarClick);
    connect(MenuGraphiquesToolbar, &QAction::triggered, this, &TMainform::MenuItemGraphiquesToolbarClick);
    connect(MenuBarre2Titre, &QAction::triggered, this, &TMainform::MenuBarre2TitreClick);
    view->addSeparator();
    QAction *origin = view->addAction(QStringLiteral("Positionner la fenêtre à 0,0"));
    origin->setObjectName(QStringLiteral("Psitionnerlafentre001"));
    origin->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(origin, &QAction::triggered, this, &TMainform::Psitionnerlafentre001Click);

    QMenu *tools = addTopMenu("Outils1", QStringLiteral("&Outils"));
    addMenuItem(tools, "Prfrences1", "ActionPreferences");
    tools->addSeparator();
    addMenuItem(tools, "Purgerundisque1", "ActionDiskPurge");
    addMenuItem(tools, "Connecter1", "ActionConnectNetDrive");
    addMenuItem(tools, "Deconnecter1", "ActionDeConnectNetDrive");
    tools->addSeparator();
    addMenuItem(tools, "Broyerlaslection1", "ActionShredder", QStringLiteral("Broyer la sélection"));
    tools->addSeparator();
    addMenuItem(tools, "Rechercher1", "ActionCherche", QStringLiteral("Chercher..."));
    addMenuItem(tools, "Nettoyerlesystme1", "ActionPurge", QStringLiteral("Purger..."));
    addMenuItem(tools, "DateHeure1", "ActionDateHeure");
    addMenuItem(tools, "Datedujour1", "ActionDate");
    addMenuItem(tools, "Blocnotes1", "ActionNotepad", QStringLiteral("Bloc-notes..."));
    addMenuItem(tools, "mEmpreinteFichier", "ActionEmpreinteFichier");
    addMenuItem(tools, "ActionCalculsTemporels1", "ActionCalculsTemporels", QStringLiteral("Calculs temporels"));
    addMenuItem(tools, "uGenPAssWord", "ActionMotDePasse");
    // The collapse entry is unlinked, so the tooltip and the disabled state set here are never
    // overwritten by mirrorAction.
    QAction *collapse = addMenuItem(tools, "mnuReplierArborescence", nullptr, QStringLiteral("Replier l'arborescence"));
    collapse->setToolTip(QStringLiteral("Fermer tous les dossiers"));
    collapse->setEnabled(false);
    connect(collapse, &QAction::triggered, this, &TMainform::mnuReplierArborescenceClick);
    addMenuItem(tools, "mnuCalculatrice1", "ActionCalculatrice");
    tools->addSeparator();
    addMenuItem(tools, "Arrtdusystme1", "ActionShutdown");

    QMenu *about = addTopMenu("APropos1", QStringLiteral("À &propos"));
    QAction *help = about->addAction(QStringLiteral("Ai&de"));
    help->setObjectName(QStringLiteral("menuAide"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
    connect(help, &QAction::triggered, this, &TMainform::AideClick);
    QAction *download = about->addAction(QStringLiteral("Aller sur la page de téléchargement...  (Lien www)"));
    download->setObjectName(QStringLiteral("Rechercherdesmisesjour1"));
    connect(download, &QAction::triggered, this, &TMainform::Rechercherdesmisesjour2Click);
    QAction *history = about->addAction(QStringLiteral("Voir l'&historique... (Lien www)"));
    history->setObjectName(QStringLiteral("VoirlHistorique1"));
    connect(history, &QAction::triggered, this, &TMainform::VoirlHistorique2Click);
    addMenuItem(about, "VoirErrorLog", "ActionErLogFile");
    about->addSeparator();
    addMenuItem(about, "AproposdRavendole1", "ActionAPropos");

    // A spacer, then the notice the other parts write into the menu bar.
    menuItemSeparateur1 = menuBar()->addAction(QString(11, QChar(0x00A0)));
    menuItemSeparateur1->setObjectName(QStringLiteral("menuItemSeparateur1"));
    menuItemSeparateur1->setEnabled(false);
    // The notice starts empty and hidden; setMenuStatusText shows it only while it has text.
    menuItemStatut = menuBar()->addAction(QString());
    // Bold where the menu bar draws its entries in their action's font; Qt's own menu bars
    // use the bar's font throughout.
    menuItemStatut->setObjectName(QStringLiteral("menuItemStatut"));
    QFont bold = menuItemStatut->font();
    bold.setBold(true);
    menuItemStatut->setFont(bold);
    menuItemStatut->setVisible(false);
}

// An empty text hides the notice, so callers clear it by passing an empty string, as the selection
// handlers do.
void TMainform::setMenuStatusText(const QString &text)
{
    menuItemStatut->setText(text);
    menuItemStatut->setVisible(!text.isEmpty());
}

QString TMainform::menuStatusText() const
{
    // Returns the last text that was set, even while the notice is hidden; after a clear, the text
    // is empty.
    return menuItemStatut->text();
}

// ---------------------------------------------------------------------------------------------
// Files toolbar

void TMainform::createFilesToolbar()
{
    ToolbarFichier->setMovable(false);
    ToolbarFichier->setFloatable(false);
    ToolbarFichier->addAction(action(QStringLiteral("ActionActualiser")));
    // widgetForAction returns the button that addAction just made, so the button can be named only
    // after the action has been added.
    ToolbarFichier->widgetForAction(action(QStringLiteral("ActionActualiser")))->setObjectName(QStringLiteral("ButtonActualiser"));
    // The buttons appear from left to right in this order, after the refresh button and before the
    // thumbnails button.
    static const char *const buttons[] = {
        "ActionNouveauDossier", "ActionNouveauFichier", "ActionDeplacePrecedent", "ActionDeplaceSuivant",
        "ActionExport", "ActionListeSelection", "ActionCouper", "ActionCopier", "ActionColler",
        "ActionSupprimer", "ActionShredder", "ActionRenommer", "ActionDateHeure", "ActionPurge",
        "ActionNotepad", "ActionDOS", "ActionCherche"};
    for (const char *name : buttons)
        ToolbarFichier->addAction(action(QLatin1String(name)));
    QAction *thumbnails = action(QStringLiteral("ActionBoutonVignettes"));
    ToolbarFichier->addAction(thumbnails);
    ToolbarFichier->widgetForAction(thumbnails)->setObjectName(QStringLiteral("RzToolButtonVignettes"));
}

void TMainform::applyToolbarLook()
{
    // A missing preference counts as "with text". With nothing stored, the toolbar shows 16-pixel
    // icons with text under them. A stored false gives 24-pixel icons alone.
    const std::optional<bool> withText = ExplorerPreferences::loadToolbarText();
    applyToolbarText(!withText || *withText);
}

// ---------------------------------------------------------------------------------------------
// View toggles

void TMainform::MenuItemGaugeMemoireClick()
{
    // The one toggle shows or hides both the bars panel and the CPU gauge. When turned on, it
    // draws the memory load at once rather than waiting.
    const bool on = MenuItemGaugeMemoire1->isChecked();
    PanelBars->setVisible(on);
    CPUGauge->setVisible(on);
    if (on)
        showMemoryLoad();
}

void TMainform::MenuItemObjetsToolbarClick()
{
    ToolbarFichier->setVisible(MenuFichiersToolbar->isChecked());
}

void TMainform::MenuItemGraphiquesToolbarClick()
{
    TabSheetGraf->setToolbarVisible(MenuGraphiquesToolbar->isChecked());
}

// ---------------------------------------------------------------------------------------------
// Splitter zoom and path button

void TMainform::rvSplitterDblClick(int y)
{
    // The space the two panes share is the splitter's width minus its handle. For example, a width
    // of 800 with a 4-pixel handle gives 796, and zooming to the files sets the sizes to {0, 796}.
    const int total = rvSplitter->width() - rvSplitter->handleWidth();
    const QList<int> sizes = rvSplitter->sizes();
    // The left width is recorded only while the left pane is open, so a double-click after a zoom
    // to the files does not record 0.
    if (sizes.value(0) > 0)
        m_leftWidth = sizes.value(0);
    switch (splitterZoomFor(y, PanelDroite->height(), PanelGauche->height())) {
    case SplitterZoom::Files:
        rvSplitter->setSizes({0, total});
        break;
    case SplitterZoom::Folders:
        rvSplitter->setSizes({total, 0});
        break;
    case SplitterZoom::Restore: {
        // Restoring reads the stored width, not m_leftWidth. With nothing stored it falls back to
        // a third of the window: for a 900-pixel window, 300 gives sizes of {300, 496} when the
        // total is 796. qMax keeps the right pane at 0 instead of going negative: a stored 1000
        // gives {1000, 0}.
        const int leftWidth = MainformSettings::loadLeftWidth().value_or(width() / 3);
        rvSplitter->setSizes({leftWidth, qMax(0, total - leftWidth)});
        break;
    }
    }
}

void TMainform::BoutonCheminClick()
{
    const QString path = comboPath();
    // Holding Ctrl while clicking copies only the path's last name, taken by lastPathName; a plain
    // click copies the whole path from the combo box. Each case shows its own notice in the menu
    // bar.
    if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
        QApplication::clipboard()->setText(lastPathName(path));
        setMenuStatusText(appText(kSection, QStringLiteral("StrLedossierEstCopie")));
    } else {
        QApplication::clipboard()->setText(path);
        setMenuStatusText(appText(kSection, QStringLiteral("StrLeCheminEstCopie")));
    }
}

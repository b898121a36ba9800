// The purge window's controls, menu and texts.
#include "FormPurge.h"

#include "Formatting.h"
#include "LanguageFile.h"
#include "PurgeCandidates.h"
#include "PurgeLineModel.h"
#include "Trash.h"

#include <QAction>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *titleLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// The defaults for a real run. The folder chooser opens a modal dialog that lists only folders,
// hidden ones included but not "." and "..". It returns the first selected path, or an empty text
// when the dialog is not accepted or nothing is selected.
PurgeSources PurgeSources::system()
{
    PurgeSources sources;
    sources.candidates = [] { return builtInPurgeCandidates(); };
    sources.trashFolders = [] { return rv::platform::trashFolders(); };
    sources.chooseFolder = [](QWidget *parent, const QString &title) {
        QFileDialog dialog(parent, title);
        dialog.setObjectName(QStringLiteral("RVSelectFolderDialog"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    return sources;
}

// m_lines must already exist here: the object list view takes it as its model, and each row a run
// appends shows up in the view without further calls.
void TFormPurge::buildLayout()
{
    LabelTitre = titleLabel("LabelTitre", QStringLiteral("Voulez-vous vider les dossiers temporaires de votre ordinateur\u00a0?"), this);
    LabelSousTitre = titleLabel("LabelSousTitre",
                                QStringLiteral("Attention\u00a0: les sous-dossiers (et leurs fichiers) de chaque élément coché "
                                               "de cette liste seront aussi supprimés."), this);
    LabelSousTitre->setWordWrap(true);
    LabelSousTitre->setStyleSheet(QStringLiteral("color: red;"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Each tab page is created without a parent; addTab then makes the tab widget its parent, so
    // the window's widget tree deletes it.
    TabSheetDossiers = new QWidget;
    TabSheetDossiers->setObjectName(QStringLiteral("TabSheetDossiers"));
    CheckListASupprimer = new QListWidget(TabSheetDossiers);
    CheckListASupprimer->setObjectName(QStringLiteral("CheckListASupprimer"));
    // Uniform sizes let the view skip measuring each row, which counts when a run lists many
    // files.
    CheckListASupprimer->setUniformItemSizes(true);
    // A right click then emits customContextMenuRequested instead of showing a default menu, so a
    // handler can show PopupMenu1 at that point.
    CheckListASupprimer->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(TabSheetDossiers))->addWidget(CheckListASupprimer);
    TabSheetListe = new QWidget;
    TabSheetListe->setObjectName(QStringLiteral("TabSheetListe"));
    ListeObjets = new QListView(TabSheetListe);
    ListeObjets->setObjectName(QStringLiteral("ListeObjets"));
    ListeObjets->setUniformItemSizes(true);
    ListeObjets->setModel(m_lines);
    (new QVBoxLayout(TabSheetListe))->addWidget(ListeObjets);
    PageControl1->addTab(TabSheetDossiers, QStringLiteral("Dossiers concernés"));
    PageControl1->addTab(TabSheetListe, QStringLiteral("Liste des objets"));

    LabelResultat1 = new QLabel(this);
    LabelResultat1->setObjectName(QStringLiteral("LabelResultat1"));
    // The second result line is bold like the titles, but it is realigned to the left so that,
    // once wrapped, it reads like the first line.
    LabelResultat2 = titleLabel("LabelResultat2", QString(), this);
    LabelResultat2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel *label : {LabelResultat1, LabelResultat2}) {
        // Selectable, so the user can copy the totals of a run.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A result line with many volumes wraps rather than widening the window off the screen.
        label->setWordWrap(true);
    }

    // The button sits in its own sunken panel; auto-raise keeps the button flat until the mouse is
    // over it, so the panel gives the visible border.
    auto *buttonPanel = new QFrame(this);   // the grooved panel around the button
    buttonPanel->setObjectName(QStringLiteral("PanelBouton"));
    buttonPanel->setFrameShape(QFrame::Panel);
    buttonPanel->setFrameShadow(QFrame::Sunken);
    BoutonPurger = new QToolButton(buttonPanel);
    BoutonPurger->setObjectName(QStringLiteral("BoutonPurger"));
    BoutonPurger->setText(QStringLiteral("&Purger"));
    BoutonPurger->setToolTip(QStringLiteral("Lancer la purge"));
    BoutonPurger->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear")));
    BoutonPurger->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BoutonPurger->setAutoRaise(true);
    BoutonPurger->setMinimumSize(110, 32);
    (new QHBoxLayout(buttonPanel))->addWidget(BoutonPurger);

    auto *results = new QVBoxLayout;
    results->addWidget(LabelResultat1);
    results->addWidget(LabelResultat2);
    auto *bottom = new QHBoxLayout;
    // With stretch 1 the result lines take all spare width and push the panel to the right edge.
    bottom->addLayout(results, 1);
    bottom->addWidget(buttonPanel, 0, Qt::AlignRight | Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelTitre);
    layout->addWidget(LabelSousTitre);
    // Only the tab widget stretches, so extra height goes to the two lists and not to the labels.
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    resize(764, 458);
}

void TFormPurge::buildMenu()
{
    // Each action gets the window as its parent, not the menu, and an object name equal to its
    // member name. The separator's action is kept and named in the same way.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto add = [this](const char *name, const QString &text) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        PopupMenu1->addAction(action);
        return action;
    };
    Toutselectionner1 = add("Toutselectionner1", QStringLiteral("Tout &Cocher"));
    SelectionnerAucun1 = add("SelectionnerAucun1", QStringLiteral("Tout &Décocher"));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    AjouterDossier = add("AjouterDossier", QStringLiteral("&Ajouter un dossier et le cocher"));
    SupprimerDossier = add("SupprimerDossier", QStringLiteral("&Enlever de la liste le dossier sélectionné"));
}

void TFormPurge::applyTexts()
{
    // The texts set above are the built-in French ones. This passes the window, with the name
    // "FormPurge" given twice, to applyWindowTexts together with the program's language file.
    applyWindowTexts(appLanguageFile(), this, QStringLiteral("FormPurge"), QStringLiteral("FormPurge"));
}

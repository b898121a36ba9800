// The preferences window's pages and controls with their design texts.
#include "FormPreferences.h"

#include "UtilityWindow.h"
#include "VisualStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using utilwin::named;

namespace {

// A radio group: a titled box whose radio buttons, direct children in order, carry the ids
// 0, 1, ... of 'ids' (the language file's ".Item1", ".Item2", ... follow the same order).
QGroupBox *radioGroup(const char *name, const QString &title, const QStringList &items, QButtonGroup *&ids,
                      QObject *owner)
{
    // The box owns its radio buttons, while the QButtonGroup, which is not a widget, is parented
    // to 'owner' so that it lives as long as the window. Each button is named after the group and
    // its 1-based position: for "RadioGroupCliche", the first of three items becomes
    // "RadioGroupClicheItem1" and the last "RadioGroupClicheItem3".
    auto *box = named(new QGroupBox(title), name);
    auto *column = new QVBoxLayout(box);
    ids = new QButtonGroup(owner);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], box);
        radio->setObjectName(QStringLiteral("%1Item%2").arg(QLatin1String(name)).arg(i + 1));
        column->addWidget(radio);
        // The id is the 0-based position in 'items', so checkedId() and idClicked give the stored
        // value directly: the second item reports 1.
        ids->addButton(radio, i);
    }
    return box;
}

} // namespace

void TFormPreferences::buildLayout()
{
    // The object names given through named() must match those that the radioGroup comment ties to
    // the language file's entries.
    LabelAvertissement = named(new QLabel(QStringLiteral(
        "Avertissement\u00a0: la modification des paramètres de cette fenêtre nécessite le redémarrage du programme.")),
        "LabelAvertissement");
    // Wrapping lets the long sentence break to the window's width instead of forcing the window
    // wider.
    LabelAvertissement->setWordWrap(true);
    // Colours of its own, so that the warning reads the same on every visual style.
    auto *banner = named(new QFrame, "PanelAvertissement");
    // The QFrame rule is limited to the frame's own object name because QLabel derives from
    // QFrame. Without the "#PanelAvertissement" selector, the warning label would also get the
    // pale background and the border. The QLabel rule reaches every label inside the banner, which
    // here is only the warning.
    banner->setStyleSheet(QStringLiteral("QFrame#PanelAvertissement { background: #fff4ce; border: 1px solid #d8b860; }"
                                         "QLabel { color: #7a1010; font-weight: bold; background: transparent; }"));
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->addWidget(LabelAvertissement);

    // Each build function sets the member pointers of its own controls, so all four pages must be
    // built before anything reads or writes those controls. The tabs appear in the order they are
    // added: General, Items, Charts, Thumbnails.
    PgCtrlPrincipal = named(new QTabWidget, "PgCtrlPrincipal");
    OngletGeneral = buildGeneralPage();
    OngletObjets = buildItemsPage();
    OngletGraphiques = buildChartsPage();
    OngletVignettes = buildThumbnailsPage();
    PgCtrlPrincipal->addTab(OngletGeneral, QStringLiteral("Général"));
    PgCtrlPrincipal->addTab(OngletObjets, QStringLiteral("Éléments"));
    PgCtrlPrincipal->addTab(OngletGraphiques, QStringLiteral("Graphiques"));
    PgCtrlPrincipal->addTab(OngletVignettes, QStringLiteral("Vignettes"));

    // The layout is installed on the dialog itself, with the banner above the tabs, and the dialog
    // takes ownership of both.
    auto *column = new QVBoxLayout(this);
    column->addWidget(banner);
    column->addWidget(PgCtrlPrincipal);
}

QWidget *TFormPreferences::buildGeneralPage()
{
    auto *page = named(new QWidget, "OngletGeneral");
    auto *styleLabel = named(new QLabel(QStringLiteral("Style\u00a0:")), "LabelStyle");
    ComboBStyle = named(new QComboBox, "ComboBStyle");
    // Editable so that a style name can be typed. NoInsert keeps a typed name out of the list, so
    // the list stays the set given by visualStyleNames().
    ComboBStyle->setEditable(true);
    ComboBStyle->setInsertPolicy(QComboBox::NoInsert);
    ComboBStyle->addItems(visualStyleNames());
    // No style is shown until a read selects one. Because activated is emitted only on a user
    // choice, setting the index from code never calls ComboBStyleChange.
    ComboBStyle->setCurrentIndex(-1);
    // Picking from the list clears the typed flag. Otherwise the editingFinished that follows when
    // the focus leaves the box would apply the same style a second time.
    connect(ComboBStyle, &QComboBox::activated, this, [this] {
        m_styleTyped = false;
        ComboBStyleChange();
    });
    // A typed name is taken once the typing is over (Enter or leaving the box), not at every
    // key: each partial name would be applied, refused and stored.
    connect(ComboBStyle->lineEdit(), &QLineEdit::textEdited, this, [this] { m_styleTyped = true; });
    // editingFinished can fire twice for one typing, on Enter and again when the focus leaves. The
    // flag lets only the first call through. Since textEdited comes only from the keyboard, text
    // set by code never arms the flag.
    connect(ComboBStyle->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_styleTyped)
            return;
        m_styleTyped = false;
        ComboBStyleChange();
    });
    styleLabel->setBuddy(ComboBStyle);

    // The three start modes carry the ids 0, 1 and 2 in the order listed; m_storedCliche starts at
    // 2.
    RadioGroupCliche = radioGroup("RadioGroupCliche", QStringLiteral("Au lancement"),
                                  {QStringLiteral("Se positionner simplement sur la racine (/)"),
                                   QStringLiteral("Se positionner sur le dernier dossier utilisé (convient bien pour les machines de faible puissance)."),
                                   QStringLiteral("Se positionner sur le dernier dossier et derniers fichiers utilisés.")},
                                  m_cliche, this);
    // The ids 0 and 1 match the PreferencesHost language numbers, 0 for French and 1 for English.
    RadioGroupLangue = radioGroup("RadioGroupLangue", QStringLiteral("Langue"),
                                  {QStringLiteral("Français"), QStringLiteral("English")}, m_langue, this);
    RadioGroupPriority = radioGroup("RadioGroupPriority", QStringLiteral("Priorité du programme"),
                                    {QStringLiteral("Supérieure à la normale"), QStringLiteral("Normale"),
                                     QStringLiteral("Inférieure à la normale")},
                                    m_priority, this);
    // idClicked is emitted on a user click but not on setChecked, so checking the current language
    // from code does not reach RadioGroupLangueClick.
    connect(m_langue, &QButtonGroup::idClicked, this, &TFormPreferences::RadioGroupLangueClick);
    // The clicked id is kept apart from the buttons, so that a value can be written on close even
    // when the group shows no checked item.
    connect(m_cliche, &QButtonGroup::idClicked, this, [this](int id) { m_storedCliche = id; });

    auto *styleRow = new QHBoxLayout;
    styleRow->addWidget(styleLabel);
    styleRow->addWidget(ComboBStyle, 1);
    auto *lower = new QHBoxLayout;
    // The stretch factors give the priority group twice the width of the language group.
    lower->addWidget(RadioGroupLangue, 1);
    lower->addWidget(RadioGroupPriority, 2);
    auto *column = new QVBoxLayout(page);
    column->addLayout(styleRow);
    column->addWidget(RadioGroupCliche);
    column->addLayout(lower);
    // The final stretch keeps the controls at the top when the page is taller than its contents.
    column->addStretch();
    return page;
}

// The caller's pointers are filled through the references. The selector, the button and the size
// label are created unnamed here; buildItemsPage names them afterwards.
QWidget *TFormPreferences::buildFontRow(const char *labelName, const QString &label, QLineEdit *&selector,
                                        QToolButton *&button, const char *sizeName, QLabel *&size)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    // Zero margins keep the row's left edge in line with the check boxes in the same page column.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = named(new QLabel(label), labelName);
    selector = new QLineEdit;
    // Read-only, so a font can only be changed through the button's dialog.
    selector->setReadOnly(true);
    button = new QToolButton;
    button->setText(QStringLiteral("…"));
    auto *sizeCaption = named(new QLabel(QStringLiteral("Taille\u00a0:")), sizeName);
    size = new QLabel;
    // The minimum width keeps the size label from collapsing while it is still empty, before a
    // read fills it.
    size->setMinimumWidth(24);
    layout->addWidget(caption);
    layout->addWidget(selector, 1);
    layout->addWidget(button);
    layout->addSpacing(8);
    layout->addWidget(sizeCaption);
    layout->addWidget(size);
    return row;
}

QCheckBox *TFormPreferences::addCheck(const char *name, const QString &caption, bool checked)
{
    auto *box = named(new QCheckBox(caption), name);
    box->setChecked(checked);
    return box;
}

QWidget *TFormPreferences::buildItemsPage()
{
    auto *page = named(new QWidget, "OngletObjets");
    QWidget *folders = buildFontRow("LabelFontDossiers", QStringLiteral("Police des dossiers"), FontSelectorFolders,
                                    FontSelectorFoldersButton, "LabelTailleDossiers", LabelSizeDossier);
    QWidget *files = buildFontRow("LabelFontObjets", QStringLiteral("Police des objets"), FontSelectorFiles,
                                  FontSelectorFilesButton, "LabelTailleObjets", LabelSizeFichier);
    // buildFontRow cannot name these widgets because it takes one name only for each caption, so
    // the names are set here.
    named(FontSelectorFolders, "FontSelectorFolders");
    named(FontSelectorFoldersButton, "FontSelectorFoldersButton");
    named(LabelSizeDossier, "LabelSizeDossier");
    named(FontSelectorFiles, "FontSelectorFiles");
    named(FontSelectorFilesButton, "FontSelectorFilesButton");
    named(LabelSizeFichier, "LabelSizeFichier");
    connect(FontSelectorFoldersButton, &QToolButton::clicked, this, &TFormPreferences::FontSelectorFoldersButtonClick);
    connect(FontSelectorFilesButton, &QToolButton::clicked, this, &TFormPreferences::FontSelectorFilesButtonClick);

    // These checked states are only defaults shown until the stored values are read.
    CheckLigneDossier = addCheck("CheckLigneDossier", QStringLiteral("Sélectionner toute la ligne lors d'une sélection."), true);
    CheckZIP = addCheck("CheckZIP", QStringLiteral("Presse-papiers avancé - Lors d'un coller, copier les originaux dans un fichier ZIP."), true);
    // The tooltip shows the form of the zip file's name.
    CheckZIP->setToolTip(QStringLiteral("_Ravendole_(AAAAMMJJ)_hhmmss.zip"));
    CheckGarderSelection = addCheck("CheckGarderSelection", QStringLiteral("Conserver la sélection pour les onglets Éléments et Vignettes."), true);
    CheckBoxGrid = addCheck("CheckBoxGrid", QStringLiteral("Afficher les éléments dans une grille"), false);
    CheckShowOverlayIcons = addCheck("CheckShowOverlayIcons",
                                     QStringLiteral("Montrer les icones «\u00a0overlay\u00a0» (exemple\u00a0: les raccourcis, ralentit un peu l'affichage)."),
                                     false);
    CheckBoxToolBarText = addCheck("CheckBoxToolBarText", QStringLiteral("Afficher le texte des boutons de la barre d'outils des fichiers."), true);
    CheckBoxSelectInverse = addCheck("CheckBoxSelectInverse", QStringLiteral("Prendre en compte les sous-dossiers pour la sélection inverse (CTRL+R)"), false);
    // clicked, unlike toggled, fires only on user action, so setChecked during a read does not run
    // these handlers. The other boxes have no handler; their values are left for the write on
    // close.
    connect(CheckZIP, &QCheckBox::clicked, this, &TFormPreferences::CheckZIPClick);
    connect(CheckBoxToolBarText, &QCheckBox::clicked, this, &TFormPreferences::CheckBoxToolBarTextClick);

    auto *methodLabel = named(new QLabel(QStringLiteral("Méthode de broyage des objets\u00a0:")), "LabelMethode");
    ComboShredderMethod = named(new QComboBox, "ComboShredderMethod");
    // The methods in the order of their stored index.
    ComboShredderMethod->addItems({QStringLiteral("Zeros (1 passe)"), QStringLiteral("Pseudorandom data (1 passe)"),
                                   QStringLiteral("RCMP (DSX) (3 passes)"), QStringLiteral("US DoD 5220.22-M (E) (3 passes)"),
                                   QStringLiteral("US DoD 5220.22-M (ECE) (7 passes)"), QStringLiteral("Gutmann (35 passes)")});
    // The default is the fifth entry, "US DoD 5220.22-M (ECE) (7 passes)". The stored index
    // selects its entry directly, so the list order above must not change.
    ComboShredderMethod->setCurrentIndex(4);
    // activated comes only from the user, so a read that sets the index does not store it again.
    connect(ComboShredderMethod, &QComboBox::activated, this, &TFormPreferences::ComboShredderMethodChange);
    methodLabel->setBuddy(ComboShredderMethod);
    auto *methodRow = new QHBoxLayout;
    methodRow->addWidget(methodLabel);
    methodRow->addWidget(ComboShredderMethod, 1);

    auto *column = new QVBoxLayout(page);
    column->addWidget(folders);
    column->addWidget(files);
    // The box order here is the on-screen order; CheckBoxSelectInverse is placed after the method
    // row.
    for (QCheckBox *box : {CheckLigneDossier, CheckZIP, CheckGarderSelection, CheckBoxGrid, CheckShowOverlayIcons,
                           CheckBoxToolBarText})
        column->addWidget(box);
    column->addLayout(methodRow);
    column->addWidget(CheckBoxSelectInverse);
    column->addStretch();
    return page;
}

QWidget *TFormPreferences::buildChartsPage()
{
    auto *page = named(new QWidget, "OngletGraphiques");
    // None of the chart boxes is connected, so their values are written only when the window
    // closes.
    CheckFoldersTitres = addCheck("CheckFoldersTitres", QStringLiteral("Titre pour les dossiers."), true);
    CheckFilesTitres = addCheck("CheckFilesTitres", QStringLiteral("Titre pour les fichiers."), true);
    CheckSize2d = addCheck("CheckSize2d", QStringLiteral("Valeurs des tailles à 2 décimales pour les Objets."), false);
    auto *column = new QVBoxLayout(page);
    for (QCheckBox *box : {CheckFoldersTitres, CheckFilesTitres, CheckSize2d})
        column->addWidget(box);
    column->addStretch();
    return page;
}

QWidget *TFormPreferences::buildThumbnailsPage()
{
    auto *page = named(new QWidget, "OngletVignettes");
    auto *sizeLabel = named(new QLabel(QStringLiteral("Taille des vignettes\u00a0: ")), "LabelTaille");
    // The initial text "60" matches the setValue(60) below. That value is set before valueChanged
    // is connected, so the change handler does not run during the build and cannot update the
    // label itself.
    LabelVgnTaille = named(new QLabel(QStringLiteral("60")), "LabelVgnTaille");
    xTrackBarVgnTaille = named(new QSlider(Qt::Horizontal), "xTrackBarVgnTaille");
    // The range 30 to 230 with steps of 10 gives 21 positions; both arrow keys and Page Up/Down
    // move by one step.
    xTrackBarVgnTaille->setRange(30, 230);
    xTrackBarVgnTaille->setSingleStep(10);
    xTrackBarVgnTaille->setPageStep(10);
    xTrackBarVgnTaille->setTickInterval(10);
    xTrackBarVgnTaille->setTickPosition(QSlider::TicksBelow);
    xTrackBarVgnTaille->setValue(60);
    // The window's eventFilter sees the slider's events before the slider does.
    xTrackBarVgnTaille->installEventFilter(this);
    connect(xTrackBarVgnTaille, &QSlider::valueChanged, this, &TFormPreferences::xTrackBarVgnTailleChange);
    CheckVgnImages = addCheck("CheckVgnImages", QStringLiteral("Ne pas afficher les dossiers"), false);
    connect(CheckVgnImages, &QCheckBox::clicked, this, &TFormPreferences::CheckVgnImagesClick);

    auto *title = new QHBoxLayout;
    title->addWidget(sizeLabel);
    title->addWidget(LabelVgnTaille);
    title->addStretch();
    auto *marks = new QHBoxLayout;
    // The three marks are placed by stretches, so "130" sits near the middle, halfway between 30
    // and 230, without being tied to a tick's exact position.
    marks->addWidget(new QLabel(QStringLiteral("30")));
    marks->addStretch();
    marks->addWidget(new QLabel(QStringLiteral("130")));
    marks->addStretch();
    marks->addWidget(new QLabel(QStringLiteral("230")));
    auto *column = new QVBoxLayout(page);
    column->addLayout(title);
    column->addWidget(xTrackBarVgnTaille);
    column->addLayout(marks);
    column->addWidget(CheckVgnImages);
    column->addStretch();
    return page;
}

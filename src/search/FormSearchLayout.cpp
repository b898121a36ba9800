// The search window's controls and their texts.
#include "FormSearch.h"

#include "Formatting.h"
#include "LanguageFile.h"
#include "SearchResultModel.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Section of the language file that holds this window's texts.
const QString kSection = QStringLiteral("FormSearch");

// Gives a widget its object name and returns it, so creation and naming fit in one assignment.
// buildCriteriaPage finds the date widgets by these names, and applyTexts presumably matches them
// too.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Uses the desktop theme's icon when one exists and the style's standard pixmap otherwise, so
// every button gets an icon.
QIcon themedIcon(const char *name, const QStyle *style, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QLatin1String(name), style->standardIcon(fallback));
}

} // namespace

// The actions are children of the window, which owns them. Opening a result and opening its folder
// are added to the result table's context menu below, so this must run before buildParametersPage.
void TFormSearch::buildActions()
{
    ActionStartSearch = named(new QAction(this), "ActionStartSearch");
    ActionStartSearch->setIcon(themedIcon("system-search", style(), QStyle::SP_MediaPlay));
    ActionStartSearch->setToolTip(QStringLiteral("Lancer la recherche"));
    ActionStopSearch = named(new QAction(this), "ActionStopSearch");
    ActionStopSearch->setIcon(themedIcon("process-stop", style(), QStyle::SP_BrowserStop));
    ActionStopSearch->setToolTip(QStringLiteral("Stopper la recherche"));
    ActionOuvrir = named(new QAction(QStringLiteral("Ouvrir"), this), "ActionOuvrir");
    ActionOuvrirDossier = named(new QAction(QStringLiteral("Ouvrir le dossier"), this), "ActionOuvrirDossier");
}

// m_pages, m_model and the actions must exist before this runs: the table takes the model and the
// context actions here.
void TFormSearch::buildParametersPage()
{
    TabSheet1 = named(new QWidget, "TabSheet1");
    m_pages->addTab(TabSheet1, QStringLiteral("Paramètres et lancement"));

    LabelchercheA = named(new QLabel(QStringLiteral("Éléments à rechercher :")), "LabelchercheA");
    LabelchercheA->setToolTip(QStringLiteral("( séparés par des ; )"));
    MemoCriteria = named(new QPlainTextEdit, "MemoCriteria");
    MemoCriteria->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoCriteria->setToolTip(QStringLiteral("Menu: bouton droit|Modèles de fichier à rechercher séparés par des ; et espaces"));
    // Sized to show four lines of text, plus a margin for the frame.
    MemoCriteria->setFixedHeight(fontMetrics().lineSpacing() * 4 + 12);
    // Masks are separated by ";" and blanks, never by a tab character: Tab moves on to the
    // buttons as in every other field (Ctrl+Tab turns the window's pages, so without this
    // the keyboard could not leave the masks for the search button).
    MemoCriteria->setTabChangesFocus(true);
    // The buddy lets the label's shortcut put the focus in the masks.
    LabelchercheA->setBuddy(MemoCriteria);

    PngButtonSave = named(new QToolButton, "PngButtonSave");
    PngButtonSave->setAutoRaise(true);
    PngButtonSave->setIcon(themedIcon("document-save", style(), QStyle::SP_DialogSaveButton));
    PngButtonSave->setToolTip(QStringLiteral("Enregistrer la requête pour la recherche"));
    PngButtonLoad = named(new QToolButton, "PngButtonLoad");
    PngButtonLoad->setAutoRaise(true);
    PngButtonLoad->setIcon(themedIcon("document-open", style(), QStyle::SP_DialogOpenButton));
    PngButtonLoad->setToolTip(QStringLiteral("Charger une requête pour la recherche"));
    // Only the look of the search button is set here; no action is attached to it in this file.
    BoutonSearch = named(new QToolButton, "BoutonSearch");
    BoutonSearch->setIconSize(QSize(32, 32));
    BoutonSearch->setMinimumSize(48, 48);

    auto *fileButtons = new QVBoxLayout;
    fileButtons->addWidget(PngButtonSave);
    fileButtons->addWidget(PngButtonLoad);
    fileButtons->addStretch();
    auto *masks = new QHBoxLayout;
    masks->addWidget(MemoCriteria, 1);
    masks->addLayout(fileButtons);
    // Keeping the search button at the top stops it from stretching with the taller masks field.
    masks->addWidget(BoutonSearch, 0, Qt::AlignTop);

    LabelAPartirDe = named(new QLabel(QStringLiteral("A partir de :")), "LabelAPartirDe");
    LabelDossierCourant = named(new QLineEdit, "LabelDossierCourant");
    LabelDossierCourant->setToolTip(QStringLiteral("Recherche globale si vide"));
    LabelAPartirDe->setBuddy(LabelDossierCourant);
    BoutonParcourir = named(new QPushButton(QStringLiteral("Parcourir")), "BoutonParcourir");
    BoutonParcourir->setToolTip(QStringLiteral("Changer le dossier origine de la recherche."));
    Subfolders = named(new QCheckBox(QStringLiteral("Sous-dossiers")), "Subfolders");
    // Searches include subfolders unless this box is cleared.
    Subfolders->setChecked(true);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(LabelAPartirDe);
    folderRow->addWidget(LabelDossierCourant, 1);
    folderRow->addWidget(BoutonParcourir);
    folderRow->addWidget(Subfolders);

    SearchResult = named(new QTableView, "SearchResult");
    // The view takes the model at this point, so m_model has to be created before this page is
    // built.
    SearchResult->setModel(m_model);
    SearchResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    SearchResult->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SearchResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SearchResult->setSortingEnabled(true);
    SearchResult->setShowGrid(false);
    SearchResult->setWordWrap(false);
    // A right click on the results shows the actions added to the view just below.
    SearchResult->setContextMenuPolicy(Qt::ActionsContextMenu);
    SearchResult->addAction(ActionOuvrir);
    SearchResult->addAction(ActionOuvrirDossier);
    // Fixed row heights: a million rows are then laid out without measuring any of them.
    SearchResult->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SearchResult->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    SearchResult->verticalHeader()->hide();
    SearchResult->horizontalHeader()->setSortIndicatorShown(true);
    // Passing -1 marks no column, so the view starts without any sorted column until a header is
    // clicked.
    SearchResult->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    SearchResult->horizontalHeader()->setStretchLastSection(true);
    // One starting width per column. The loop reads ColumnCount entries, so the array must have at
    // least that many.
    const int widths[] = {250, 350, 90, 150, 140};
    for (int c = 0; c < SearchResultModel::ColumnCount; ++c)
        SearchResult->setColumnWidth(c, widths[c]);

    auto *page = new QVBoxLayout(TabSheet1);
    page->addWidget(LabelchercheA);
    page->addLayout(masks);
    page->addLayout(folderRow);
    page->addWidget(SearchResult, 1);
}

// Builds one date page with a lower and an upper row, each a check box and a date picker. The
// names passed in are given to those widgets so that buildCriteriaPage can find them again.
QWidget *TFormSearch::buildDatePage(const char *pageName, const char *lowBox, const char *lowPicker,
                                    const char *highBox, const char *highPicker)
{
    auto *page = named(new QWidget, pageName);
    auto *grid = new QGridLayout(page);
    const auto row = [&](int r, const char *boxName, const char *pickerName, const char *caption) {
        auto *box = named(new QCheckBox(QString::fromUtf8(caption)), boxName);
        // Every picker starts on 1 January 2000 and stays disabled until its box is checked.
        auto *picker = named(new QDateEdit(QDate(2000, 1, 1)), pickerName);
        picker->setCalendarPopup(true);
        picker->setEnabled(false);
        grid->addWidget(box, r, 0);
        grid->addWidget(picker, r, 1);
        // Each box enables its own picker (the six date check-box handlers).
        connect(box, &QCheckBox::toggled, picker, &QWidget::setEnabled);
    };
    row(0, lowBox, lowPicker, "Date inférieure");
    row(1, highBox, highPicker, "Date supérieure");
    // The empty third column and third row take the extra space, so the two rows stay packed in
    // the top-left corner.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    return page;
}

void TFormSearch::buildCriteriaPage()
{
    TabSheet2 = named(new QWidget, "TabSheet2");
    m_pages->addTab(TabSheet2, QStringLiteral("Critères"));

    auto *dates = named(new QTabWidget, "PageControlDates");
    dates->addTab(buildDatePage("TabSheet4", "CAD", "DateMin", "CBD", "DateMax"), QStringLiteral("Créé"));
    dates->addTab(buildDatePage("TabSheet5", "MBD", "ModifiedMin", "MAD", "ModifiedMax"), QStringLiteral("Modifié"));
    dates->addTab(buildDatePage("TabSheet6", "ABD", "AccessedMin", "AAD", "AccessedMax"), QStringLiteral("Accédé"));
    // findChild searches all three date pages, so these lookups depend on each name being used
    // only once among them.
    const auto box = [dates](const char *name) { return dates->findChild<QCheckBox *>(QLatin1String(name)); };
    const auto picker = [dates](const char *name) { return dates->findChild<QDateEdit *>(QLatin1String(name)); };
    CAD = box("CAD"), CBD = box("CBD"), MBD = box("MBD"), MAD = box("MAD"), ABD = box("ABD"), AAD = box("AAD");
    DateMin = picker("DateMin"), DateMax = picker("DateMax"), ModifiedMin = picker("ModifiedMin");
    ModifiedMax = picker("ModifiedMax"), AccessedMin = picker("AccessedMin"), AccessedMax = picker("AccessedMax");

    TailleFile = named(new QGroupBox(QStringLiteral(" Taille ")), "TailleFile");
    auto *sizes = new QGridLayout(TailleFile);
    const auto sizeRow = [&](int r, const char *label, const char *spin, const char *unit) {
        // The first row's caption is named "Label11" and the second's "Label10".
        auto *caption = named(new QLabel(QString::fromUtf8(label)), r == 0 ? "Label11" : "Label10");
        auto *value = named(new QSpinBox, spin);
        // A size is a number from 0 to 32767 together with the unit chosen in the combo beside it.
        value->setRange(0, 32767);
        // The spin box's inner line edit gets a name of its own, such as "SizeMinEdit" for the
        // lower bound.
        if (auto *edit = value->findChild<QLineEdit *>())
            edit->setObjectName(QLatin1String(spin) + QLatin1String("Edit"));
        auto *units = named(new QComboBox, unit);
        // The units run from smallest to largest, and their index is what gives them their
        // meaning.
        units->addItems({QStringLiteral("Octets"), QStringLiteral("Ko"), QStringLiteral("Mo"), QStringLiteral("Go")});
        caption->setBuddy(value);
        sizes->addWidget(caption, r, 0);
        sizes->addWidget(value, r, 1);
        sizes->addWidget(units, r, 2);
        return std::pair{value, units};
    };
    std::tie(SizeMin, SizeMinUnit) = sizeRow(0, "Au moins:", "SizeMin", "SizeMinUnit");
    std::tie(SizeMax, SizeMaxUnit) = sizeRow(1, "Au plus:", "SizeMax", "SizeMaxUnit");

    TypeObjet = named(new QGroupBox(QStringLiteral("Type d'élément")), "TypeObjet");
    // Button ids 0 to 2 follow the order of kindTexts, and applyTexts uses the same ids.
    m_typeButtons = new QButtonGroup(this);
    auto *kinds = new QVBoxLayout(TypeObjet);
    const char *kindTexts[] = {"Fichiers", "Dossiers", "Fichiers et dossiers"};
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(kindTexts[i]), TypeObjet);
        m_typeButtons->addButton(radio, i);
        kinds->addWidget(radio);
    }
    // By default both files and folders are searched.
    m_typeButtons->button(2)->setChecked(true);

    chkShowHidden = named(new QCheckBox(QStringLiteral("Éléments cachés")), "chkShowHidden");
    // Hidden items are included unless this box is cleared.
    chkShowHidden->setChecked(true);

    auto *lower = new QHBoxLayout;
    lower->addWidget(TailleFile);
    lower->addWidget(TypeObjet);
    auto *page = new QVBoxLayout(TabSheet2);
    page->addWidget(dates);
    page->addLayout(lower);
    page->addWidget(chkShowHidden);
    page->addStretch();
}

// Captions and hints come from the language file when it holds a non-empty text; the unit
// and kind lists are rebuilt from it (their order is their meaning), unless it holds none.
void TFormSearch::applyTexts()
{
    // With no language file loaded, only the window texts step and the tip splitting below apply.
    const LanguageFile *file = appLanguageFile();
    applyWindowTexts(file, this, kSection, kSection);
    if (file) {
        if (const QString caption = file->text(kSection, QStringLiteral("FormSearch.FileSize.Caption")); !caption.isEmpty())
            TailleFile->setTitle(caption);
        // The keys are the prefix plus 1 to 4, for example "FormSearch.SizeMinUnit1" to
        // "FormSearch.SizeMinUnit4".
        for (auto [combo, prefix] : {std::pair{SizeMinUnit, "FormSearch.SizeMinUnit"}, {SizeMaxUnit, "FormSearch.SizeMaxUnit"}}) {
            QStringList items;
            for (int i = 1; i <= 4; ++i) {
                // Missing entries are skipped, so a file that defines only two units leaves a list
                // of two.
                if (const QString text = file->text(kSection, QLatin1String(prefix) + QString::number(i)); !text.isEmpty())
                    items.append(text);
            }
            if (!items.isEmpty()) {
                combo->clear();
                combo->addItems(items);
                // After a rebuild, the first unit is selected.
                combo->setCurrentIndex(0);
            }
        }
        for (int i = 0; i < 3; ++i) {
            // Keys TypeObjet1 to TypeObjet3 caption buttons 0 to 2.
            const QString text = file->text(kSection, QStringLiteral("FormSearch.TypeObjet") + QString::number(i + 1));
            if (!text.isEmpty())
                m_typeButtons->button(i)->setText(text);
        }
        // The selection goes back to files and folders every time the texts are applied, even when
        // none changed.
        m_typeButtons->button(2)->setChecked(true);
        if (const QString caption = file->text(kSection, QStringLiteral("FormSearch.Caption")); !caption.isEmpty())
            setWindowTitle(caption);
    }
    // A hint "short|long" shows its long part as the tooltip and its short part as the
    // status tip, as the hints of the original design were meant.
    for (QWidget *widget : findChildren<QWidget *>()) {
        const QString tip = widget->toolTip();
        // Only the first bar splits the tip, so any later bars stay in the tooltip.
        const qsizetype bar = tip.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            widget->setStatusTip(tip.left(bar));
            widget->setToolTip(tip.mid(bar + 1));
        }
    }
}

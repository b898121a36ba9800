/*
 * Shows the favourites as a list of checkable lines and writes every change to the store at once.
 * Each show by the program reloads the list from the store and disables the delete button. A
 * delete removes each checked path from the store and its line from the list. A sort goes through
 * the store's own sortFavourites, so the store order and the list agree. Captions and the hint
 * come from utilwin::text under the section kSection; the texts given in buildLayout are what is
 * shown when a key has no text.
 */
#include "FormFavoris.h"

#include "FavouritesStore.h"
#include "UtilityWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using utilwin::named;

namespace {

// Serves both as the window's object name and as the section of every caption key.
const QString kSection = QStringLiteral("FormFavoris");

} // namespace

TFormFavoris::TFormFavoris(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(kSection);
    buildLayout();
    // Must follow buildLayout: applyTexts reads the widgets' current captions as fallbacks, so the
    // widgets must exist and hold their default texts.
    applyTexts();
    resize(560, 380);
}

void TFormFavoris::buildLayout()
{
    LabelTop = named(new QLabel(QStringLiteral("Cocher le ou les favoris à supprimer")), "LabelTop");
    CheckListBoxShortcuts = named(new QListWidget, "CheckListBoxShortcuts");
    CheckListBoxShortcuts->setSelectionMode(QAbstractItemView::SingleSelection);
    BtnDelSelect = named(new QPushButton(QStringLiteral("&Supprimer les éléments cochés")), "BtnDelSelect");
    PngFermer = named(new QPushButton(QStringLiteral("&Fermer")), "PngFermer");
    PngFermer->setDefault(true);
    BitBtnToutCocher = named(new QPushButton(QStringLiteral("Tout cocher")), "BitBtnToutCocher");
    BitBtnToutDecocher = named(new QPushButton(QStringLiteral("Tout décocher")), "BitBtnToutDecocher");
    BitBtnTrierAZ = named(new QPushButton(QStringLiteral("Trier AZ")), "BitBtnTrierAZ");

    // itemChanged also fires when fillLines sets a check state; the QSignalBlocker there keeps a
    // reload from enabling the delete button.
    connect(CheckListBoxShortcuts, &QListWidget::itemChanged, this, &TFormFavoris::CheckListBoxShortcutsClickCheck);
    connect(BtnDelSelect, &QPushButton::clicked, this, &TFormFavoris::BtnDelSelectClick);
    connect(PngFermer, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnToutCocher, &QPushButton::clicked, this, [this] { setAllChecked(true); });
    connect(BitBtnToutDecocher, &QPushButton::clicked, this, [this] { setAllChecked(false); });
    connect(BitBtnTrierAZ, &QPushButton::clicked, this, &TFormFavoris::BitBtnTrierAZClick);

    auto *checks = new QHBoxLayout;
    checks->addWidget(BitBtnToutCocher);
    checks->addWidget(BitBtnToutDecocher);
    checks->addWidget(BitBtnTrierAZ);
    checks->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnDelSelect);
    buttons->addStretch();
    buttons->addWidget(PngFermer);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelTop);
    layout->addWidget(CheckListBoxShortcuts, 1);
    layout->addLayout(checks);
    layout->addLayout(buttons);
}

void TFormFavoris::applyTexts()
{
    // The keys of three buttons carry the names these controls had in an older window.
    const struct { QAbstractButton *button; const char *key; } captions[] = {
        {BtnDelSelect, "FormFavoris.BtnDelSelect.Caption"},
        {PngFermer, "FormFavoris.PngFermer.Caption"},
        {BitBtnToutCocher, "FormFavoris.outcocher1.Caption"},
        {BitBtnToutDecocher, "FormFavoris.outdcocher1.Caption"},
        {BitBtnTrierAZ, "FormFavoris.TriAZ.Caption"},
    };
    for (const auto &c : captions)
        c.button->setText(utilwin::text(kSection, c.key, c.button->text()));
    LabelTop->setText(utilwin::text(kSection, "FormFavoris.LabelTop.Caption", LabelTop->text()));
    BitBtnTrierAZ->setToolTip(utilwin::text(kSection, "FormFavoris.TriAZ.Hint"));
}

void TFormFavoris::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimized window.
    // Skipping them keeps the user's checks instead of reloading the list.
    if (event->spontaneous())
        return;
    utilwin::centreOn(this, parentWidget());
    fillLines(favourites::favouritePaths());
    // Every freshly filled line is unchecked, so there is nothing to delete until a check enables
    // the button.
    BtnDelSelect->setEnabled(false);
}

void TFormFavoris::fillLines(const QStringList &paths)
{
    // Without the blocker, each setCheckState below would emit itemChanged during the fill.
    const QSignalBlocker quiet(CheckListBoxShortcuts);
    CheckListBoxShortcuts->clear();
    for (const QString &path : paths) {
        auto *line = new QListWidgetItem(path, CheckListBoxShortcuts);
        line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        line->setCheckState(Qt::Unchecked);
    }
}

QStringList TFormFavoris::lines() const
{
    QStringList paths;
    for (int i = 0; i < CheckListBoxShortcuts->count(); ++i)
        paths.append(CheckListBoxShortcuts->item(i)->text());
    return paths;
}

QList<bool> TFormFavoris::checkedLines() const
{
    QList<bool> checked;
    for (int i = 0; i < CheckListBoxShortcuts->count(); ++i)
        checked.append(CheckListBoxShortcuts->item(i)->checkState() == Qt::Checked);
    return checked;
}

QStringList TFormFavoris::existingLines() const
{
    QStringList kept;
    for (const QString &path : lines()) {
        if (favourites::pathExists(path))
            kept.append(path);
    }
    return kept;
}

void TFormFavoris::setAllChecked(bool checked)
{
    for (int i = 0; i < CheckListBoxShortcuts->count(); ++i)
        CheckListBoxShortcuts->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TFormFavoris::CheckListBoxShortcutsClickCheck(QListWidgetItem *item)
{
    // Unchecking never disables the button: deleting with nothing checked does nothing.
    if (item->checkState() == Qt::Checked)
        BtnDelSelect->setEnabled(true);
}

void TFormFavoris::BtnDelSelectClick()
{
    // The index advances only past unchecked lines. For example, with A (checked), B, C (checked):
    // A is deleted at 0, B moves to 0 and is skipped, C is now at 1 and is deleted, and the count
    // of 1 ends the loop.
    int i = 0;
    while (i < CheckListBoxShortcuts->count()) {
        QListWidgetItem *line = CheckListBoxShortcuts->item(i);
        if (line->checkState() != Qt::Checked) {
            ++i;
            continue;
        }
        favourites::removeFavourite(line->text());
        delete line;   // the next line moves into this place and is looked at next
    }
}

void TFormFavoris::BitBtnTrierAZClick()
{
    // The store's own list is sorted, under its lock: a favourite another instance added
    // while this window was open is kept rather than dropped by the rewrite.
    if (const std::optional<QStringList> sorted = favourites::sortFavourites())
        fillLines(*sorted);
    else
        fillLines(favourites::sortedPaths(existingLines()));
}

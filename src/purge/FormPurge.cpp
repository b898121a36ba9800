/*
 * A tool window listing the folders to purge, in a built-in group and a user group under bold
 * headings, each check written at once to the settings under its group's key. The first show fills
 * the list: the built-in group is read back from the settings or, the first time, found from the
 * candidates and written there; user folders are read back and tested for existence. Every change
 * of a check or of the list, and the button, calls RunPurge(), in preview or purge mode. m_filling
 * is raised while the code itself changes items, so that itemChanged is not taken for a user's
 * click.
 */
#include "FormPurge.h"

#include "Formatting.h"
#include "PurgeCandidates.h"
#include "PurgeLineModel.h"
#include "SettingsKey.h"
#include "WindowPlace.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>

namespace {

const QString kSection = QStringLiteral("FormPurge");
const QString kPlaceKey = QStringLiteral("FormPurge");
const QString kBuiltInKey = QStringLiteral("Fldrs2purge");
const QString kUserKey = QStringLiteral("UserFldrs2purge");
// The value name standing for the trash in the built-in key, matched case-insensitively; the list
// shows trashText() instead.
const QString kTrashValue = QStringLiteral("CSIDL_BITBUCKET");

// The entries are 17 pixels high, as dense as a list of paths should be.
constexpr int kItemHeight = 17;

// StoredCheckRole holds the check last written to the settings, so an itemChanged that leaves the
// check as it was is ignored.
enum Role { ValueNameRole = Qt::UserRole, GroupRole, StoredCheckRole };
enum Group { HeadingGroup = -1, BuiltInGroup = 0, UserGroup = 1 };

QString msg(const char *key)
{
    return appText(kSection, QLatin1String(key));
}

QString trashText()
{
    const QString text = msg("StrCorbeille").trimmed();
    // A blank translation falls back to the built-in name.
    return text.isEmpty() ? QStringLiteral("Corbeille") : text;
}

int groupOf(const QListWidgetItem *item)
{
    // A null item counts as a heading, so callers given no current item do nothing.
    return item ? item->data(GroupRole).toInt() : HeadingGroup;
}

bool isChecked(const QListWidgetItem *item)
{
    return item->checkState() == Qt::Checked;
}

// The values of a list key, in the order they were stored, with their marks.
QList<QPair<QString, bool>> readMarks(const QString &keyName)
{
    // Empty when the key does not exist; each value's mark is read as a boolean.
    QList<QPair<QString, bool>> marks;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (!key.openKey(keyName, false))
            return;
        for (const QString &name : key.valueNames())
            marks.append({name, key.readBool(name)});
    });
    return marks;
}

void writeMarks(const QString &keyName, const QList<QPair<QString, bool>> &marks)
{
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        // The key is created when missing; only the listed values are written, the others keep
        // their marks.
        if (!key.openKey(keyName, true))
            return;
        for (const auto &[name, checked] : marks)
            key.writeBool(name, checked);
    });
}

} // namespace

TFormPurge::TFormPurge(QWidget *mainWindow, PurgeSources sources, std::function<void()> afterPurge)
    : QDialog(nullptr, Qt::Window), m_sources(std::move(sources)), m_afterPurge(std::move(afterPurge)),
      m_mainWindow(mainWindow)
{
    // No parent: the window has its own taskbar entry, as a tool window of its own.
    setObjectName(QStringLiteral("FormPurge"));
    setWindowTitle(QStringLiteral("Purge"));
    m_lines = new PurgeLineModel(this);
    buildLayout();
    buildMenu();
    connect(CheckListASupprimer, &QListWidget::itemChanged, this, &TFormPurge::CheckListASupprimerChange);
    connect(CheckListASupprimer, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenu1Popup();
        PopupMenu1->popup(CheckListASupprimer->viewport()->mapToGlobal(at));
    });
    connect(Toutselectionner1, &QAction::triggered, this, &TFormPurge::Toutselectionner1Click);
    connect(SelectionnerAucun1, &QAction::triggered, this, &TFormPurge::SelectionnerAucun1Click);
    connect(AjouterDossier, &QAction::triggered, this, &TFormPurge::AjouterDossierClick);
    connect(SupprimerDossier, &QAction::triggered, this, &TFormPurge::SupprimerDossierClick);
    connect(BoutonPurger, &QToolButton::clicked, this, &TFormPurge::BoutonPurgerClick);
    FormCreate();
}

TFormPurge::~TFormPurge()
{
    // Stops any run still going, also when the window is destroyed without passing through done().
    stopRun();
}

void TFormPurge::FormCreate()
{
    applyTexts();
    BoutonPurger->setEnabled(false);
    m_totals = {};
    // Placed before it is first shown: a window manager takes the place asked for then, where
    // a move during the show may be overruled.
    restorePlace();
}

void TFormPurge::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is filled on the first show only; later shows keep it as it was left.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFormPurge::FormShow()
{
    PageControl1->setCurrentIndex(0);
    CheckListASupprimer->clear();
    m_builtInTexts.clear();
    // The group fields hold the row of each group's heading.
    m_builtInGroup = m_userGroup = -1;
    bool builtInExists = false, userExists = false;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        // Whether the built-in key exists decides between reading it back and discovering the
        // folders.
        builtInExists = key.keyExists(kBuiltInKey);
        userExists = key.keyExists(kUserKey);
    });
    m_filling = true;
    if (builtInExists)
        readBuiltInEntries();
    else
        findBuiltInEntries();
    readUserEntries(userExists);
    m_filling = false;
    CheckListASupprimer->setFocus();
    // A preview runs as soon as the list is filled.
    RunPurge(PurgeMode::Preview);
}

void TFormPurge::restorePlace()
{
    const WindowPlace place = readWindowPlace(kPlaceKey);
    // The stored size is kept no smaller than 300 by 200.
    resize(std::max(place.width.value_or(width()), 300), std::max(place.height.value_or(height()), 200));
    QRect around = m_mainWindow ? m_mainWindow->frameGeometry() : QRect();
    // The main window's frame is empty while it is not shown; the primary screen's free area is
    // used then.
    if (around.isEmpty())
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            around = screen->availableGeometry();
    if (place.left && place.top) {
        // The client area's place, as written on closing (the frame is not known before the
        // window is shown, so a frame position would drift by the title bar at every opening).
        setGeometry(QRect(QPoint(*place.left, *place.top), size()));
        return;
    }
    // A missing coordinate is centred over 'around': centre (960, 540) and a 400 by 300 window
    // give (760, 390).
    const QPoint centred = around.center() - QPoint(width() / 2, height() / 2);
    move(place.left.value_or(centred.x()), place.top.value_or(centred.y()));
}

void TFormPurge::findBuiltInEntries()
{
    const QStringList kept = keptPurgeCandidates(m_sources.candidates ? m_sources.candidates() : QStringList());
    QList<QPair<QString, bool>> marks;
    for (const QString &folder : kept)
        marks.append({folder, true});
    marks.append({kTrashValue, true});
    // Written at once, so the next FormShow() finds the key and reads these entries back with
    // their marks.
    writeMarks(kBuiltInKey, marks);
    addHeading(msg("StrDossiersPredefinis"));
    m_builtInGroup = CheckListASupprimer->count() - 1;
    for (const QString &folder : kept)
        addEntry(folder, folder, BuiltInGroup, true);
    // Without the trash: this list keeps the user from adding a built-in folder again.
    m_builtInTexts = kept;
    addEntry(trashText(), kTrashValue, BuiltInGroup, true);
}

void TFormPurge::readBuiltInEntries()
{
    const QList<QPair<QString, bool>> marks = readMarks(kBuiltInKey);
    addHeading(msg("StrDossiersPredefinis"));
    m_builtInGroup = CheckListASupprimer->count() - 1;
    // Built-in folders are not tested for existence: a missing one simply holds nothing.
    for (const auto &[name, checked] : marks) {
        const bool isTrash = name.compare(kTrashValue, Qt::CaseInsensitive) == 0;
        // The trash keeps its stored value name but is shown with the translated text.
        addEntry(isTrash ? trashText() : name, name, BuiltInGroup, checked);
        if (!isTrash)
            m_builtInTexts.append(name);
    }
}

void TFormPurge::readUserEntries(bool userKeyExists)
{
    m_userTexts.clear();
    addHeading(msg("StrDossiersUtilisateur"));
    m_userGroup = CheckListASupprimer->count() - 1;
    if (!userKeyExists)
        return;
    QList<QPair<QString, bool>> missing;
    for (const auto &[name, checked] : readMarks(kUserKey)) {
        // A blank name is neither shown nor rewritten.
        if (name.trimmed().isEmpty())
            continue;
        if (QFileInfo(name).isDir()) {
            addEntry(name, name, UserGroup, checked);
            m_userTexts.append(name);
        } else {
            // Kept in the list so the user sees it, but never purged while it is missing.
            addEntry(name, name, UserGroup, false, false);
            // Its stored mark is rewritten unchecked, so the settings agree with the list.
            missing.append({name, false});
        }
    }
    if (!missing.isEmpty())
        writeMarks(kUserKey, missing);
}

void TFormPurge::addHeading(const QString &text)
{
    auto *item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    item->setData(GroupRole, HeadingGroup);
    item->setSizeHint(QSize(0, kItemHeight));
    CheckListASupprimer->addItem(item);
}

QListWidgetItem *TFormPurge::addEntry(const QString &text, const QString &valueName, int group, bool checked,
                                      bool enabled)
{
    // m_filling is raised so that addItem and setCheckState do not reach storeCheck(); the earlier
    // value is put back, so a call made during a fill leaves it raised.
    const bool wasFilling = std::exchange(m_filling, true);
    auto *item = new QListWidgetItem(text);
    // Without ItemIsEnabled the user cannot check the item, and setAllChecked() and
    // checkedEntries() skip it.
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | (enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags));
    item->setData(ValueNameRole, valueName);
    item->setData(GroupRole, group);
    item->setData(StoredCheckRole, checked);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setSizeHint(QSize(0, kItemHeight));
    CheckListASupprimer->addItem(item);
    m_filling = wasFilling;
    return item;
}

void TFormPurge::CheckListASupprimerChange(QListWidgetItem *item)
{
    // itemChanged also fires for changes of text, flags or data; only a check that differs from
    // the stored one is written and previewed.
    if (m_filling || groupOf(item) == HeadingGroup || item->data(StoredCheckRole).toBool() == isChecked(item))
        return;
    storeCheck(item);
    RunPurge(PurgeMode::Preview);
}

void TFormPurge::storeCheck(const QListWidgetItem *item)
{
    const bool checked = isChecked(item);
    // This setData emits itemChanged again; with the stored check now equal to the check, that
    // call returns at once.
    const_cast<QListWidgetItem *>(item)->setData(StoredCheckRole, checked);
    // Only this value is written, to the key of the item's group.
    writeMarks(groupOf(item) == UserGroup ? kUserKey : kBuiltInKey, {{item->data(ValueNameRole).toString(), checked}});
}

void TFormPurge::PopupMenu1Popup()
{
    // Only the user's folders can be taken out of the list.
    SupprimerDossier->setEnabled(groupOf(CheckListASupprimer->currentItem()) == UserGroup);
}

void TFormPurge::Toutselectionner1Click()
{
    setAllChecked(true);
}

void TFormPurge::SelectionnerAucun1Click()
{
    setAllChecked(false);
}

void TFormPurge::setAllChecked(bool checked)
{
    QList<QPair<QString, bool>> builtIn, user;
    m_filling = true;
    for (int row = 0; row < CheckListASupprimer->count(); ++row) {
        QListWidgetItem *item = CheckListASupprimer->item(row);
        // A missing user folder stays unchecked: it is never purged while it is missing.
        if (groupOf(item) == HeadingGroup || !(item->flags() & Qt::ItemIsEnabled))
            continue;
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        item->setData(StoredCheckRole, checked);
        (groupOf(item) == UserGroup ? user : builtIn).append({item->data(ValueNameRole).toString(), checked});
    }
    m_filling = false;
    // The built-in key is always written; the user key only when there are user entries, so no
    // empty user key is created.
    writeMarks(kBuiltInKey, builtIn);
    if (!user.isEmpty())
        writeMarks(kUserKey, user);
    RunPurge(PurgeMode::Preview);
}

void TFormPurge::AjouterDossierClick()
{
    // With no folder chooser given, adding does nothing.
    if (!m_sources.chooseFolder)
        return;
    const QString folder = m_sources.chooseFolder(this, msg("StrAjoutUserFolder")).trimmed();
    // Compared as typed, case included: a built-in folder is not added again as a user one.
    if (folder.isEmpty() || m_builtInTexts.contains(folder))
        return;
    QListWidgetItem *item = nullptr;
    for (int row = 0; row < CheckListASupprimer->count() && !item; ++row) {
        QListWidgetItem *at = CheckListASupprimer->item(row);
        if (groupOf(at) == UserGroup && at->data(ValueNameRole).toString() == folder)
            item = at;
    }
    if (item) {
        // Already a user entry: one item per folder, now checked.
        item->setFlags(item->flags() | Qt::ItemIsEnabled);
        m_filling = true;
        item->setCheckState(Qt::Checked);
        m_filling = false;
    } else {
        item = addEntry(folder, folder, UserGroup, true);
        m_userTexts.append(folder);
    }
    // Writes the mark true for a new entry and for a re-enabled one alike.
    storeCheck(item);
    CheckListASupprimer->setCurrentItem(item);
    // The results shown are cleared before the new preview runs.
    LabelResultat1->clear();
    LabelResultat2->clear();
    RunPurge(PurgeMode::Preview);
}

void TFormPurge::SupprimerDossierClick()
{
    QListWidgetItem *item = CheckListASupprimer->currentItem();
    if (groupOf(item) != UserGroup)
        return;   // built-in entries stay
    const QString name = item->data(ValueNameRole).toString();
    bool removed = false;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (key.openKey(kUserKey, false))
            removed = key.deleteValue(name);
    });
    // When the value could not be deleted the entry stays, so the list never drops a folder the
    // settings keep.
    if (!removed)
        return;
    m_userTexts.removeAll(name);
    // Deleting the item takes it out of the list widget.
    delete item;
    LabelResultat1->clear();
    LabelResultat2->clear();
    RunPurge(PurgeMode::Preview);
}

void TFormPurge::BoutonPurgerClick()
{
    RunPurge(PurgeMode::Purge);
}

void TFormPurge::done(int result)
{
    // Any run is stopped before the place is saved and the dialog closes, on every way out through
    // done().
    stopRun();
    FormClose();
    QDialog::done(result);
}

void TFormPurge::FormClose()
{
    writeWindowPlace(kPlaceKey, QRect(frameGeometry().topLeft(), size()));   // move() places the frame
}

QList<PurgeEntry> TFormPurge::checkedEntries() const
{
    QList<PurgeEntry> entries;
    for (int row = 0; row < CheckListASupprimer->count(); ++row) {
        const QListWidgetItem *item = CheckListASupprimer->item(row);
        // Headings, unchecked and disabled entries are left out, so a missing user folder is never
        // purged.
        if (groupOf(item) == HeadingGroup || !isChecked(item) || !(item->flags() & Qt::ItemIsEnabled))
            continue;
        const QString name = item->data(ValueNameRole).toString();
        const bool isTrash = groupOf(item) == BuiltInGroup && name.compare(kTrashValue, Qt::CaseInsensitive) == 0;
        // The trash goes out with an empty path and its flag set, every other folder with its path
        // and the flag clear.
        entries.append({isTrash ? QString() : name, isTrash});
    }
    return entries;
}

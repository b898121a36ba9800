/*
 * Runs the preferences window against a PreferencesHost that holds what the views use now (fonts,
 * language, style, toolbar text, thumbnails). Construction builds the widgets and sets defaults in
 * FormCreate, and the first show centres the window and reads stored values from the "Preferences"
 * and "Cliche" settings keys. done writes the check boxes, slider, priority and start mode once at
 * close. Several handlers also write their one value at once and tell the host, so the views
 * change without waiting for the close.
 */
#include "FormPreferences.h"

#include "ErrorLog.h"
#include "Formatting.h"
#include "FontSizeDialog.h"
#include "LanguageFile.h"
#include "SettingsKey.h"
#include "UtilityWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

namespace {

const QString kSection = QStringLiteral("FormPreferences");
const QString kPreferences = QStringLiteral("Preferences");
const QString kCliche = QStringLiteral("Cliche");

QString text(const char *key, const QString &fallback)
{
    return utilwin::text(kSection, key, fallback);
}

// Writes through 'body' into 'keyName', created when missing. These writes have no guard of
// their own: a failure goes to the application's error handler, like any unexpected error.
void writeSettings(const QString &keyName, const std::function<void(SettingsKey &)> &body)
{
    // A key that cannot be opened or created skips 'body' without a message; only a SettingsError
    // goes to the error handler.
    try {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (key.openKey(keyName, true))
            body(key);
    } catch (const SettingsError &error) {
        handleUnhandledError(error);
    }
}

// The item 'index' of a radio group checked; none when there is no such item.
void selectItem(QButtonGroup *group, int index)
{
    if (QAbstractButton *button = group->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while all buttons are cleared. A stored index with no button thus leaves the group with none
    // checked and checkedId() at -1.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

// One guarded group of reads from "Preferences"; nothing when the key is missing.
void readPreferences(const std::function<void(const SettingsKey &)> &body)
{
    settingsGuard([&body] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        // Opened without creating, so reading never adds the key.
        if (key.openKey(kPreferences, false))
            body(key);
    });
}

void readCheck(const SettingsKey &key, QCheckBox *box)
{
    const QString name = box->objectName() + QStringLiteral(".Checked");
    // A missing value leaves the box as it was built.
    if (key.valueExists(name))
        box->setChecked(key.readBool(name));
}

} // namespace

TFormPreferences::TFormPreferences(QWidget *parent, PreferencesHost host) : QDialog(parent), m_host(std::move(host))
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Préférences"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    buildLayout();
    FormCreate();
    setFixedSize(sizeHint());
}

void TFormPreferences::FormCreate()
{
    applyWindowTexts(appLanguageFile(), this, kSection, kSection);
    if (const QString title = text("FormPreferences.Caption", {}); !title.isEmpty())
        setWindowTitle(title);
    // The pages take the keys of their design names.
    for (int page = 0; page < PgCtrlPrincipal->count(); ++page) {
        // Page 0 takes TabSheet1; a page without a text keeps its built name.
        const QString key = QStringLiteral("FormPreferences.TabSheet%1.Caption").arg(page + 1);
        if (const QString caption = appText(kSection, key); !caption.isEmpty())
            PgCtrlPrincipal->setTabText(page, caption);
    }
    // Defaults before any stored value are start mode 2, the host's language and priority 1; the
    // first show may replace them.
    selectItem(m_cliche, 2);
    selectItem(m_langue, m_host.languageNumber());
    // Set only after the host's language is selected, so RadioGroupLangueClick does nothing until
    // this point.
    m_languageArmed = true;
    selectItem(m_priority, 1);
    PgCtrlPrincipal->setCurrentIndex(0);
}

void TFormPreferences::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Stored values are read on the first show only, so showing the window again keeps what the
    // user changed.
    if (m_shown)
        return;
    m_shown = true;
    utilwin::centreOn(this, parentWidget());
    FormShow();
}

void TFormPreferences::FormShow()
{
    readGeneral();
    readCharts();
    readItems();
    readThumbnails();
}

void TFormPreferences::readGeneral()
{
    readPreferences([this](const SettingsKey &key) {
        if (key.valueExists(QStringLiteral("ComboBStyle")))
            ComboBStyle->setCurrentIndex(ComboBStyle->findText(key.readString(QStringLiteral("ComboBStyle")), Qt::MatchFixedString));
        if (key.valueExists(QStringLiteral("FnumLangue"))) {
            selectItem(m_langue, key.readInteger(QStringLiteral("FnumLangue")));
            // Called by hand after the stored number is selected. A number that differs from the
            // host's is handed to the host, written back and announced; an equal one changes
            // nothing.
            RadioGroupLangueClick();
        }
        if (key.valueExists(QStringLiteral("RadioGroupPriority.ItemIndex"))) {
            const int priority = key.readInteger(QStringLiteral("RadioGroupPriority.ItemIndex"));
            // -1 is what the close writes when no priority was checked; skipping it keeps the
            // default set in FormCreate.
            if (priority != -1)
                selectItem(m_priority, priority);
        }
    });
    settingsGuard([this] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (key.openKey(kCliche, false) && key.valueExists(QStringLiteral("RadioGroupCliche.ItemIndex"))) {
            // Kept so that a start mode with no button can be written back unchanged at close.
            m_storedCliche = key.readInteger(QStringLiteral("RadioGroupCliche.ItemIndex"));
            selectItem(m_cliche, m_storedCliche);
        }
    });
}

void TFormPreferences::readCharts()
{
    readPreferences([this](const SettingsKey &key) {
        for (QCheckBox *box : {CheckFoldersTitres, CheckFilesTitres, CheckSize2d})
            readCheck(key, box);
    });
}

void TFormPreferences::readItems()
{
    readPreferences([this](const SettingsKey &key) {
        for (QCheckBox *box : {CheckLigneDossier, CheckZIP, CheckGarderSelection, CheckBoxGrid, CheckShowOverlayIcons,
                               CheckBoxToolBarText})
            readCheck(key, box);
        if (key.valueExists(QStringLiteral("ComboShredderMethod.ItemIndex")))
            ComboShredderMethod->setCurrentIndex(key.readInteger(QStringLiteral("ComboShredderMethod.ItemIndex")));
        readCheck(key, CheckBoxSelectInverse);
    });
    // The fonts the views have now, whatever was stored.
    const QFont folders = m_host.treeFont();
    const QFont files = m_host.listFont();
    FontSelectorFolders->setText(folders.family());
    // wholePoints also counts a pixel-sized font in points, so 16 px shows as 12.
    LabelSizeDossier->setText(QString::number(wholePoints(folders)));
    FontSelectorFiles->setText(files.family());
    LabelSizeFichier->setText(QString::number(wholePoints(files)));
}

void TFormPreferences::readThumbnails()
{
    readPreferences([this](const SettingsKey &key) {
        readCheck(key, CheckVgnImages);
        if (key.valueExists(QStringLiteral("TrackBarVgnTaille.Position")))
            xTrackBarVgnTaille->setValue(key.readInteger(QStringLiteral("TrackBarVgnTaille.Position")));
        // The label shows the slider's value, which the slider keeps within its range; the stored
        // caption entry only decides whether the label is refreshed.
        if (key.valueExists(QStringLiteral("LabelVgnTaille.Caption")))
            LabelVgnTaille->setText(QString::number(xTrackBarVgnTaille->value()));
    });
}

void TFormPreferences::done(int result)
{
    // accept and reject both end in done; m_closed keeps a second call from writing again.
    if (!m_closed) {
        m_closed = true;
        writeOnClose();
    }
    QDialog::done(result);
}

void TFormPreferences::writeOnClose()
{
    writeSettings(kPreferences, [this](SettingsKey &key) {
        for (QCheckBox *box : {CheckLigneDossier, CheckSize2d, CheckFilesTitres, CheckFoldersTitres, CheckZIP,
                               CheckVgnImages, CheckGarderSelection, CheckBoxGrid, CheckShowOverlayIcons,
                               CheckBoxToolBarText, CheckBoxSelectInverse})
            key.writeBool(box->objectName() + QStringLiteral(".Checked"), box->isChecked());
        key.writeInteger(QStringLiteral("TrackBarVgnTaille.Position"), xTrackBarVgnTaille->value());
        // The caption entry is the slider value too, so readThumbnails finds it whenever the
        // position was written.
        key.writeInteger(QStringLiteral("LabelVgnTaille.Caption"), xTrackBarVgnTaille->value());
        // checkedId() is -1 when no priority is checked; readGeneral skips that value.
        key.writeInteger(QStringLiteral("RadioGroupPriority.ItemIndex"), m_priority->checkedId());
    });
    // A start mode the group cannot show goes back as it was read.
    const int cliche = m_cliche->checkedId() >= 0 ? m_cliche->checkedId() : m_storedCliche;
    writeSettings(kCliche, [cliche](SettingsKey &key) {
        key.writeInteger(QStringLiteral("RadioGroupCliche.ItemIndex"), cliche);
    });
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TFormPreferences::ComboBStyleChange()
{
    const QString name = ComboBStyle->currentText().trimmed();
    // A blank style name is neither stored nor applied.
    if (name.isEmpty())
        return;
    writeSettings(kPreferences, [&name](SettingsKey &key) { key.writeString(QStringLiteral("ComboBStyle"), name); });
    m_host.applyStyle(name);
}

void TFormPreferences::RadioGroupLangueClick()
{
    const int chosen = m_langue->checkedId();
    // Acts only once armed, with a language checked that differs from the host's. The host takes
    // it at once, but the notice says it is used at the next start.
    if (!m_languageArmed || chosen < 0 || chosen == m_host.languageNumber())
        return;
    m_host.setLanguageNumber(chosen);
    writeSettings(kPreferences, [chosen](SettingsKey &key) { key.writeInteger(QStringLiteral("FnumLangue"), chosen); });
    utilwin::prompts().tell(this, QMessageBox::Information,
                            text("StrRavendoleReRun", QStringLiteral("La nouvelle langue sera utilisée au prochain démarrage de Ravendole.")));
}

void TFormPreferences::CheckZIPClick()
{
    // What the paste reads: an absent value means the archive is offered.
    bool stored = true;
    bool keyFound = false;
    const bool read = settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        keyFound = key.openKey(kPreferences, false);
        if (keyFound && key.valueExists(QStringLiteral("CheckZIP.Checked")))
            stored = key.readBool(QStringLiteral("CheckZIP.Checked"));
    });
    // No warning when the guarded read failed or the key does not exist yet; nothing is written
    // here, because the box is stored at close.
    if (!read || !keyFound)
        return;
    // Warns only on a change from offered to not offered, judged against the stored value rather
    // than the box's previous state.
    if (!CheckZIP->isChecked() && stored)
        utilwin::prompts().tell(this, QMessageBox::Warning,
                                text("StrAvertDecocherZIP",
                                     QStringLiteral("Sans le presse-papiers avancé, un coller remplacera les éléments de même nom "
                                                    "sans en garder de copie dans un fichier ZIP.")));
}

void TFormPreferences::ComboShredderMethodChange()
{
    const int index = ComboShredderMethod->currentIndex();
    writeSettings(kPreferences, [index](SettingsKey &key) {
        key.writeInteger(QStringLiteral("ComboShredderMethod.ItemIndex"), index);
    });
}

void TFormPreferences::CheckBoxToolBarTextClick()
{
    m_host.setToolbarText(CheckBoxToolBarText->isChecked());
}

void TFormPreferences::CheckVgnImagesClick()
{
    // Written and handed to the host at once rather than at close, so the thumbnail view reacts
    // immediately.
    const bool leaveOut = CheckVgnImages->isChecked();
    writeSettings(kPreferences, [leaveOut](SettingsKey &key) {
        key.writeBool(QStringLiteral("CheckVgnImages.Checked"), leaveOut);
    });
    m_host.thumbnailPreferencesChanged();
}

void TFormPreferences::xTrackBarVgnTailleChange()
{
    LabelVgnTaille->setText(QString::number(xTrackBarVgnTaille->value()));
}

bool TFormPreferences::eventFilter(QObject *watched, QEvent *event)
{
    // After the slider has taken the release, so that its position is the final one.
    if (watched == xTrackBarVgnTaille && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(this, &TFormPreferences::xTrackBarVgnTailleMouseUp, Qt::QueuedConnection);
    // The event goes to the base filter rather than being consumed, so the slider still handles
    // the release.
    return QDialog::eventFilter(watched, event);
}

void TFormPreferences::xTrackBarVgnTailleMouseUp()
{
    // The thumbnail view reads its size where the close puts it: stored now as well, so that
    // the view takes the new size at once.
    const int edge = xTrackBarVgnTaille->value();
    // Only the position is written here; the caption entry waits for the close.
    writeSettings(kPreferences, [edge](SettingsKey &key) {
        key.writeInteger(QStringLiteral("TrackBarVgnTaille.Position"), edge);
    });
    m_host.thumbnailPreferencesChanged();
}

void TFormPreferences::FontSelectorFoldersButtonClick()
{
    chooseFont(true);
}

void TFormPreferences::FontSelectorFilesButtonClick()
{
    chooseFont(false);
}

void TFormPreferences::FontDialogDossiersApply(const QFont &font)
{
    applyFont(true, font);
}

void TFormPreferences::FontDialogFichiersApply(const QFont &font)
{
    applyFont(false, font);
}

void TFormPreferences::chooseFont(bool tree)
{
    // Opens on the host's current font, not on the names the labels show.
    TFontSizeDialog dialog(this, tree ? m_host.treeFont() : m_host.listFont());
    dialog.setObjectName(tree ? QStringLiteral("FontDialogDossiers") : QStringLiteral("FontDialogFichiers"));
    // Apply changes the view at once through applyFont; a later Cancel returns without undoing it.
    connect(&dialog, &TFontSizeDialog::applied, this,
            tree ? &TFormPreferences::FontDialogDossiersApply : &TFormPreferences::FontDialogFichiersApply);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QFont font = dialog.chosenFont();
    // OK applies the chosen font again, even when Apply already sent the same one.
    applyFont(tree, font);
    // Only OK changes the name shown; Apply leaves it until then.
    (tree ? FontSelectorFolders : FontSelectorFiles)->setText(font.family());
}

void TFormPreferences::applyFont(bool tree, const QFont &font)
{
    (tree ? m_host.setTreeFont : m_host.setListFont)(font);
    (tree ? LabelSizeDossier : LabelSizeFichier)->setText(QString::number(font.pointSize()));
    const QString view = tree ? QStringLiteral("ShellTree") : QStringLiteral("ShellList");
    // Written under the view's name, for example ShellTree.Font and ShellTree.FontSize for the
    // folder tree.
    writeSettings(kPreferences, [&font, &view](SettingsKey &key) {
        key.writeString(view + QStringLiteral(".Font"), font.family());
        key.writeInteger(view + QStringLiteral(".FontSize"), font.pointSize());
    });
}

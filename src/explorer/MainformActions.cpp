// The action list of the main window, the enable rules, and the small launchers that belong
// to no tool window: terminal, text editor, new window, screen saver, network drives, web pages.
#include "ActionRules.h"
#include "ErrorLog.h"
#include "Formatting.h"
#include "Launcher.h"
#include "Mainform.h"
#include "NetworkMount.h"
#include "UpdateCheck.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QUrl>

namespace {

// A message of the main window's section, or its French design text when the file has none.
QString mainText(const char *key, const char *design)
{
    // Looks the key up in the "FenetrePrincipale" section of the application texts; an empty
    // result, whether the key is absent or its text is blank, falls back to the design text, so
    // the caller always has something to show.
    const QString text = appText(QStringLiteral("FenetrePrincipale"), QLatin1String(key));
    return text.isEmpty() ? QString::fromUtf8(design) : text;
}

// The publisher's web site: the download page and the change history live under it.
const QString kPublisherSite = publisherSite();

// One row of the table read by createActions: name is both the QAction's object name and its key
// in m_actions and in the enable rules, caption and hint are UTF-8, icon may be empty or hold
// several "|"-separated theme names, and handler is the member slot tied to triggered.
struct ActionDef
{
    const char *name;
    const char *category;
    const char *caption;
    const char *hint;
    QKeySequence shortcut;
    const char *icon;          // freedesktop icon name
    // When true the action is created disabled, and it stays so until the enable rules pass
    // through setActionEnabled.
    bool startsDisabled;
    void (TMainform::*handler)();
};

// The actions whose commands come with their own windows. They show in the menus and the
// toolbar but stay disabled, whatever the enable rules say, until their command is connected
// and their name leaves this list.
const QSet<QString> &actionsNotYetAvailable()
{
    // A function-local static, built on the first call and shared by createActions and
    // setActionEnabled, so both test names against the same set.
    static const QSet<QString> names;
    return names;
}

// The first of the "|"-separated theme icons the theme has, in full colour or else in its
// symbolic form.
QIcon themeIcon(const QString &names)
{
    // Names are tried left to right, each first as given and then with "-symbolic": for
    // "edit-rename|insert-text" the order is edit-rename, edit-rename-symbolic, insert-text,
    // insert-text-symbolic, and the first the current theme has is returned.
    for (const QString &name : names.split(QLatin1Char('|'))) {
        for (const QString &candidate : {name, name + QStringLiteral("-symbolic")}) {
            if (QIcon::hasThemeIcon(candidate))
                return QIcon::fromTheme(candidate);
        }
    }
    // No candidate exists in the theme: a null icon, which leaves the action showing its text
    // only.
    return {};
}

// Parses a portable shortcut text such as "Ctrl+Alt+D"; rows with no shortcut pass {} instead, an
// empty sequence.
QKeySequence keys(const char *text)
{
    return QKeySequence(QString::fromLatin1(text));
}

} // namespace

void TMainform::createActions()
{
    using M = TMainform;
    // Fields follow ActionDef's order; the rows marked true in the seventh column start disabled
    // and wait for the enable rules, while the others are usable as soon as the window exists.
    const ActionDef defs[] = {
        {"ActionCouper", "Presse-papiers", "Couper", "Couper", {}, "edit-cut", true, &M::ActionCouperExecute},
        {"ActionColler", "Presse-papiers", "Coller", "Coller", {}, "edit-paste", true, &M::ActionCollerExecute},
        {"ActionCopier", "Presse-papiers", "Copier", "Copier", {}, "edit-copy", true, &M::ActionCopierExecute},
        {"ActionSupprimer", "Objets", "Supprimer", "", {}, "edit-delete", true, &M::ActionSupprimerExecute},
        {"ActionDOS", "Objets", "Commandes", "Ouvrir une fenêtre Commandes", keys("Ctrl+Alt+D"), "utilities-terminal", false, &M::ActionDOSExecute},
        {"ActionNouveauDossier", "Objets", "Dossier", "Nouveau dossier", {}, "folder-new", false, &M::ActionNouveauDossierExecute},
        {"ActionNotepad", "Objets", "Bloc-notes", "", {}, "accessories-text-editor", false, &M::ActionNotepadExecute},
        {"ActionDateHeure", "Objets", "Date-heure", "Date et heure de la sélection", {}, "appointment-new", false, &M::ActionDateHeureExecute},
        {"ActionAPropos", "Application", "À &propos...", "", {}, "help-about", false, &M::ActionAProposExecute},
        {"ActionPurge", "Application", "Purger", "Nettoyer le système de ses fichiers temporaires", keys("Ctrl+Alt+E"), "edit-clear", false, &M::ActionPurgeExecute},
        {"ActionShredder", "Objets", "Broyer", "Sécurité\u00a0: broyer définitivement les objets sélectionnés", keys("Ctrl+Alt+X"), "edit-delete-shred|edit-clear-all|edit-clear", true, &M::ActionShredderExecute},
        {"ActionDiskPurge", "Application", "Purger un disque...", "Sécurité\u00a0: broyer définitivement, par réécriture, l'espace libre du disque", {}, "drive-harddisk", false, &M::ActionDiskPurgeExecute},
        {"ActionConnectNetDrive", "Application", "Connecter un disque réseau", "", {}, "network-server", false, &M::ActionConnectNetDriveExecute},
        {"ActionDeConnectNetDrive", "Application", "Déconnecter un disque réseau", "", {}, "media-eject", false, &M::ActionDeConnectNetDriveExecute},
        {"ActionPreferences", "Application", "Préférences...", "", {}, "preferences-system", false, &M::ActionPreferencesExecute},
        {"ActionCherche", "Application", "Chercher", "Fenêtre de Recherche", keys("Ctrl+Alt+F"), "system-search", false, &M::ActionChercheExecute},
        {"ActionListeSelection", "Objets", "Sélectionner", "Tout sélectionner/désélectionner", {}, "edit-select-all", true, &M::ActionListeSelectionExecute},
        {"ActionRenommer", "Objets", "Renommer", "Renommer la sélection (simple)", {}, "edit-rename|insert-text", true, &M::ActionRenommerExecute},
        {"ActionShutdown", "Application", "Arrêt du système...", "", {}, "system-shutdown", false, &M::ActionShutdownExecute},
        {"ActionAddFolderFavori", "Objets", "Ajouter le DOSSIER courant de la liste des «\u00a0Éléments\u00a0»", "", {}, "bookmark-new", true, &M::ActionAddFolderFavoriExecute},
        {"ActionAddFileFavori", "Objets", "Ajouter le FICHIER courant de la liste des «\u00a0Éléments\u00a0»", "", {}, "bookmark-new", true, &M::ActionAddFileFavoriExecute},
        {"ActionDate", "Application", "Date du jour...", "", {}, "x-office-calendar", false, &M::ActionDateExecute},
        {"ActionDeplacePrecedent", "Objets", "Précédent", "Déplacement précédent", {}, "go-previous", true, &M::ActionDeplacePrecedentExecute},
        {"ActionDeplaceSuivant", "Objets", "Suivant", "Déplacement suivant", {}, "go-next", true, &M::ActionDeplaceSuivantExecute},
        {"ActionNouveauFichier", "Objets", "Document", "Nouveau document", {}, "document-new", false, &M::ActionNouveauFichierExecute},
        {"ActionEmpreinteFichier", "Objets", "Calcul d'empreinte de fichier...", "", {}, "document-properties", false, &M::ActionEmpreinteFichierExecute},
        {"ActionMotDePasse", "", "Générateur de mot de passe...", "", {}, "dialog-password", false, &M::ActionMotDePasseExecute},
        {"ActionQuitter", "", "Quitter", "", {}, "application-exit", false, &M::ActionQuitterExecute},
        {"ActionNouvelleFen", "", "Nouvelle fenêtre Ravendole", "", {}, "window-new", false, &M::ActionNouvelleFenExecute},
        {"ActionExport", "Export", "Exporter", "Exporter la sélection", {}, "document-save-as", true, &M::ActionExportExecute},
        {"ActionActualiser", "Objets", "Actualiser", "", {}, "view-refresh", false, &M::ActionActualiserExecute},
        {"ActionErLogFile", "Application", "Bla", "", {}, "text-x-generic", false, &M::ActionErLogFileExecute},
        {"ActionCalculsTemporels", "", "ActionCalculsTemporels", "", {}, "x-office-calendar", false, &M::ActionCalculsTemporelsExecute},
        {"ActionCalculatrice", "Objets", "Calculatrice", "", {}, "accessories-calculator", false, &M::ActionCalculatriceExecute},
        {"ActionInversSelect", "Objets", "", "", keys("Ctrl+R"), "", false, &M::ActionInversSelectExecute},
        {"ActionBoutonVignettes", "Objets", "Vignettes", "Afficher les vignettes", {}, "view-preview|view-grid", false, &M::ActionBoutonVignettesExecute},
    };
    // Each action is parented to the window, which thus owns and deletes them all.
    for (const ActionDef &def : defs) {
        auto *a = new QAction(QString::fromUtf8(def.caption), this);
        const QString name = QLatin1String(def.name);
        a->setObjectName(name);
        a->setProperty("category", QString::fromUtf8(def.category));
        // An empty hint leaves tooltip and status tip unset, so Qt falls back to its default
        // tooltip built from the caption.
        if (*def.hint) {
            a->setToolTip(QString::fromUtf8(def.hint));
            a->setStatusTip(QString::fromUtf8(def.hint));
        }
        // An empty sequence sets no shortcut.
        a->setShortcut(def.shortcut);
        // An empty icon field sets no icon; ActionInversSelect, with neither caption nor icon, is
        // then reachable only through Ctrl+R.
        if (*def.icon)
            a->setIcon(themeIcon(QLatin1String(def.icon)));
        // The same two conditions as in setActionEnabled: a row marked startsDisabled or a name in
        // the not-yet-available set gives a disabled action.
        a->setEnabled(!def.startsDisabled && !actionsNotYetAvailable().contains(name));
        // A row with a null handler would yield an action that does nothing when triggered.
        if (def.handler)
            connect(a, &QAction::triggered, this, def.handler);
        // action(name), setActionEnabled and the enable rules all find the action by this object
        // name.
        m_actions.insert(name, a);
        // On the window itself, the shortcuts work whatever menu or toolbar shows the action.
        addAction(a);
    }
    // Set by name after the loop because ActionDef has no column for it; the thumbnail button is
    // the only checkable action here, so it keeps an on/off state.
    m_actions.value(QStringLiteral("ActionBoutonVignettes"))->setCheckable(true);
}

// An unknown name does nothing because action() yields null; a listed name stays disabled whatever
// enabled says.
void TMainform::setActionEnabled(const QString &name, bool enabled)
{
    if (QAction *a = action(name))
        a->setEnabled(enabled && !actionsNotYetAvailable().contains(name));
}

// Gathers the item count, selection count and history flags into a ListState, lets actionStates
// turn it into an enabled flag per action name, and applies each through setActionEnabled; actions
// missing from the returned hash keep their current state.
void TMainform::UpdateActionStates(bool withFolderSizePrompt)
{
    ListState list;
    list.itemCount = itemCount();
    list.selectedCount = selectedCount();
    list.canGoBack = canGoBack();
    list.canGoForward = canGoForward();
    const QHash<QString, bool> states = actionStates(list);
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        setActionEnabled(it.key(), it.value());

    // An empty list blanks the selection and count panes and hides the folder-size pane; the early
    // return also skips the folder-size prompt, which would have nothing to measure.
    if (list.itemCount == 0) {
        StatusSelection->clear();
        StatusNombreObjets->clear();
        StatusTailleDossier->hide();
        return;
    }
    StatusTailleDossier->show();
    if (withFolderSizePrompt)
        showFolderSizePrompt(list.itemCount);
}

// ---------------------------------------------------------------------------------------------
// Launchers

void TMainform::ActionDOSExecute()
{
    // The terminal opens in the tree's selected folder; with no folder selected the command does
    // nothing and says nothing.
    const QString folder = treeSelectedFolder();
    if (folder.isEmpty())
        return;
    const rv::platform::Command terminal = rv::platform::terminalCommand();
    if (!terminal.isValid()) {
        // The flag tells tellProgramMissing which program is absent: true here for the terminal,
        // false in ActionNotepadExecute for the editor.
        tellProgramMissing(true);
        return;
    }
    // startDetached returns an error text, empty on success; a launch that fails only beeps.
    if (!rv::platform::startDetached(terminal, folder).isEmpty())
        QApplication::beep();
}

void TMainform::ActionNotepadExecute()
{
    const rv::platform::Command editor = rv::platform::textEditorCommand();
    if (!editor.isValid()) {
        tellProgramMissing(false);
        return;
    }
    if (!rv::platform::startDetached(editor).isEmpty())
        QApplication::beep();
}

void TMainform::ActionNouvelleFenExecute()
{
    // Starts another process of the same executable with no arguments, so the new window lives in
    // its own instance.
    const rv::platform::Command self{QCoreApplication::applicationFilePath(), {}};
    const QString error = rv::platform::startDetached(self);
    if (error.isEmpty())
        return;
    // The message reads "ravendole ", then the localized "could not be launched" text, then a
    // space and the error returned by startDetached.
    const QString message = QStringLiteral("%1 ").arg(QStringLiteral("ravendole"))
                            + appText(QStringLiteral("FenetrePrincipale"), QStringLiteral("StrNaPasPuetreLanc"))
                            + QStringLiteral(" %1").arg(error);
    QMessageBox::information(this, QStringLiteral("Ravendole"), message);
}

void TMainform::ButtonEcransVeilleClick()
{
    // Short-circuit order: the monitors are switched off only if the screen saver cannot be
    // activated, and the beep comes only when both fail.
    if (!rv::platform::activateScreenSaver() && !rv::platform::switchMonitorsOff())
        QApplication::beep();
}

void TMainform::ActionConnectNetDriveExecute()
{
    runNetworkDriveDialog(true);
}

void TMainform::ActionDeConnectNetDriveExecute()
{
    runNetworkDriveDialog(false);
}

void TMainform::runNetworkDriveDialog(bool connect)
{
    // Without gio no dialog opens: a message explains why, and the command ends.
    const QString gio = rv::platform::gioProgram();
    if (gio.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Ravendole"),
                                 mainText("StrGioAbsent", "Le programme «\u00a0gio\u00a0» n'est pas installé\u00a0: les disques réseau ne peuvent pas être montés."));
        return;
    }
    // A modal dialog on the stack; every widget is parented to it and goes with it when the method
    // returns.
    QDialog dialog(this);
    dialog.setObjectName(connect ? QStringLiteral("FormConnectNetDrive") : QStringLiteral("FormDeConnectNetDrive"));
    // The title is copied from the action's caption, so it follows any change to the table; both
    // names looked up here are rows of it.
    dialog.setWindowTitle(action(connect ? QStringLiteral("ActionConnectNetDrive") : QStringLiteral("ActionDeConnectNetDrive"))->text());
    auto *address = new QLineEdit(&dialog);
    address->setPlaceholderText(QStringLiteral("smb://serveur/partage"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *form = new QFormLayout(&dialog);
    form->addRow(mainText("StrAdresseReseau", "Adresse\u00a0:"), address);
    form->addRow(buttons);
    // Width fixed at 420 pixels, height taken from the layout's size hint.
    dialog.resize(420, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return;

    // Only a network location with a host is mounted, as one argument after "--": nothing the
    // user types can become an option.
    const QUrl url(address->text().trimmed(), QUrl::StrictMode);
    // An address that StrictMode cannot parse gives an invalid QUrl and ends here too; the warning
    // quotes the raw text as typed.
    if (!rv::platform::isNetworkLocation(url)) {
        QMessageBox::warning(this, QStringLiteral("Ravendole"),
                             mainText("StrAdresseReseauInvalide", "Adresse réseau non valable\u00a0: %1").arg(address->text()));
        return;
    }
    // Parented to the window, so it also goes if the window is destroyed before the mount
    // finishes.
    auto *mount = new rv::platform::NetworkMount(this);
    // deleteLater rather than delete, because the object is still inside its own finished signal
    // when this slot runs; an empty error means success and shows nothing.
    QObject::connect(mount, &rv::platform::NetworkMount::finished, this, [this, mount](const QString &error) {
        mount->deleteLater();
        if (!error.isEmpty())
            QMessageBox::warning(this, QStringLiteral("Ravendole"), error);
    });
    // When start refuses, the object is deleted at once.
    if (!mount->start(url, connect ? rv::platform::NetworkMount::Mount : rv::platform::NetworkMount::Unmount))
        delete mount;
}

void TMainform::ActionDeplacePrecedentExecute()
{
    goBack();
}

void TMainform::ActionDeplaceSuivantExecute()
{
    goForward();
}

void TMainform::ActionQuitterExecute()
{
    close();
}

void TMainform::ActionErLogFileExecute()
{
    // The "::" calls the free function of the same name, not this member, which would recurse; its
    // false result only beeps.
    if (!::ActionErLogFileExecute())
        QApplication::beep();
}

void TMainform::AideClick()
{
    // The program ships no help file: the command is there and does nothing.
}

void TMainform::Rechercherdesmisesjour2Click()
{
    // kPublisherSite is computed once, during static initialization, and both web-page commands
    // append their path to it.
    QDesktopServices::openUrl(QUrl(kPublisherSite + QStringLiteral("/ravendole/telechargement")));
}

void TMainform::VoirlHistorique2Click()
{
    QDesktopServices::openUrl(QUrl(kPublisherSite + QStringLiteral("/ravendole/changelog")));
}

#include "TransferCommands.h"

#include "CreateItems.h"
#include "FileCopy.h"
#include "Formatting.h"
#include "OriginalsArchive.h"
#include "TransferSettings.h"
#include "ShellFileOperation.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>

namespace {

const QString kMainSection = QStringLiteral("FenetrePrincipale");

// Runs 'body'; when it throws, runs 'end' and lets the exception go on.
template <typename Body, typename End>
void endIfThrown(Body body, End end)
{
    try {
        body();
    } catch (...) {
        end();
        throw;
    }
}

// Runs 'body' and then 'after', also when 'body' throws.
template <typename Body, typename After>
void runThen(Body body, After after)
{
    endIfThrown(body, after);
    after();
}

bool pathExists(const QByteArray &path)
{
    rv::platform::NodeStat st;
    return rv::platform::statPath(path, st);
}

bool isFolder(const QByteArray &path)
{
    rv::platform::NodeStat st;
    return rv::platform::statPath(path, st) && st.isFolder();
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Adds the items 'names' of 'folder' to the archive, on the worker's thread. The items that
// could not be archived go to 'failures'; a cancel stops at once and marks the result.
TransferResult archiveItems(const QString &folder, const QString &archiveName, const QList<QByteArray> &names,
                            const std::atomic<bool> &cancel, const TTransferEngine::ProgressFn &progress,
                            QList<TransferError> &failures)
{
    const QByteArray nativeFolder = QFile::encodeName(folder);
    TOriginalsArchive archive(QFile::encodeName(archiveName));
    TransferProgress report;
    report.itemsTotal = int(names.size());
    TransferResult result;
    for (const QByteArray &name : names) {
        const QString shown = folder + QFile::decodeName(name);
        report.currentItem = shown;
        progress(report);
        const QString reason = archive.addItem(nativeFolder + name, name, &cancel);
        if (cancel.load()) {
            result.cancelled = true;
            break;
        }
        if (!reason.isEmpty())
            failures.append({shown, reason});
        ++report.itemsDone;
    }
    return result;
}

} // namespace

QString emptyDocumentMenuText()
{
    return transferText("StrDocumentTexteVide", QStringLiteral("Document texte vide"));
}

QString emptyDocumentFileName()
{
    return transferText("StrNomDocumentTexte", QStringLiteral("Nouveau document texte.txt"));
}

TTransferCommands::TTransferCommands(TransferHost host, QObject *parent)
    : QObject(parent), m_host(std::move(host))
{
    connect(&m_clipboard, &TInternalClipboard::pendingChanged, this,
            &TTransferCommands::pasteEnabledChanged);
}

QString TTransferCommands::currentFolder() const
{
    return m_host.currentFolder ? m_host.currentFolder().trimmed() : QString();
}

void TTransferCommands::ActionCopierExecute()
{
    record(TInternalClipboard::OperationCopy);
}

void TTransferCommands::ActionCouperExecute()
{
    record(TInternalClipboard::OperationCut);
}

void TTransferCommands::record(const QString &operation)
{
    const QList<SelectedItem> items = m_host.selection ? m_host.selection() : QList<SelectedItem>();
    if (items.isEmpty()) {
        if (transferPrompts().information)
            transferPrompts().information(m_host.window,
                                          appText(kMainSection, QStringLiteral("StrPressepapiers"))
                                              + QStringLiteral("\r\n")
                                              + appText(kMainSection, QStringLiteral("StrDevezSelectionObjet")));
        return;
    }
    m_clipboard.record(items, operation);
}

bool TTransferCommands::cancelClipboard()
{
    if (!m_clipboard.isPending() || m_busy)
        return false;
    m_clipboard.clear();
    return true;
}

void TTransferCommands::ActionCollerExecute()
{
    if (m_busy)
        return;
    m_busy = true;
    // No shown folder must never become "/" through the final slash.
    if (!m_clipboard.isPending() || currentFolder().isEmpty()) {
        pasteEnded();
        return;
    }
    endIfThrown([this] { runOriginalsArchiveStep([this](bool go) { pasteAfterArchive(go); }); },
                [this] { pasteEnded(); });
}

void TTransferCommands::pasteAfterArchive(bool go)
{
    if (!go || m_stopping) {
        runThen([this] { if (m_host.setNotifierLight) m_host.setNotifierLight(false); },
                [this] { pasteEnded(); });
        return;
    }
    const QList<QByteArray> sources = m_clipboard.nativePaths();
    const QStringList targets = {withSlash(currentFolder())};
    const bool copy = m_clipboard.operations().first() == TInternalClipboard::OperationCopy;
    const auto ended = [this](bool ok) {
        runThen([this, ok] { if (!ok && m_host.setNotifierLight) m_host.setNotifierLight(false); },
                [this] { pasteEnded(); });
    };
    endIfThrown([&] {
        m_run = copy ? ShellFileOperation(ShellOperation::Copy, sources, targets, QStringLiteral("Copie"), kPasteFlags, m_host.window, ended)
                     : ShellFileOperation(ShellOperation::Move, sources, targets, QStringLiteral("Déplacement"), kPasteFlags, m_host.window, ended);
    }, [this] { pasteEnded(); });
}

void TTransferCommands::pasteEnded()
{
    m_busy = false;
    m_run = nullptr;
    m_clipboard.clear();
    runThen([this] { if (m_host.refreshList) m_host.refreshList(); }, [this] { tellStopped(); });
}

void TTransferCommands::stop(const std::function<void()> &stopped)
{
    if (!m_busy) {
        stopped();
        return;
    }
    m_stopping = true;
    m_stopped = stopped;
    if (m_run)
        m_run->stop();
}

void TTransferCommands::tellStopped()
{
    if (!m_stopping)
        return;
    m_stopping = false;
    if (const auto stopped = std::exchange(m_stopped, {}))
        stopped();
}

// Before a paste replaces items of the target folder, offers once to save them into one
// archive in that folder. The paste goes on only once the archive is complete, or when the
// user, told which items it lacks, still wants them replaced: 'then' gets false when the
// paste must not take place.
void TTransferCommands::runOriginalsArchiveStep(const std::function<void(bool go)> &then)
{
    if (!TransferSettings::load().originalsArchive)
        return then(true);
    const QString folder = withSlash(currentFolder());
    const QString archiveName = originalsArchiveName(folder, QDateTime::currentDateTime());
    const TransferPrompts &prompts = transferPrompts();

    bool asked = false;
    const QByteArray nativeFolder = QFile::encodeName(folder);
    QList<QByteArray> names;   // the replaced items to archive, in clipboard order, by their bytes
    for (const QByteArray &path : m_clipboard.nativePaths()) {
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        if (name.isEmpty() || !pathExists(nativeFolder + name))
            continue;
        if (!asked) {
            asked = true;
            if (!prompts.question
                || !prompts.question(m_host.window, appText(kMainSection, QStringLiteral("StrCreationZIP"))))
                return then(true);
        }
        // The folder's whole content goes into the archive under its own name.
        if (isFolder(nativeFolder + name) && prompts.information)
            prompts.information(m_host.window,
                                appText(kMainSection, QStringLiteral("StrSousdir2zip1")) + archiveName
                                    + appText(kMainSection, QStringLiteral("StrSousdir2zip2"))
                                    + QFile::decodeName(name) + QLatin1Char('/'));
        names << name;
    }
    if (names.isEmpty())
        return then(true);
    if (m_stopping)   // a quit came while a question was open
        return then(false);

    // Written by the worker, read once it has ended.
    auto failures = std::make_shared<QList<TransferError>>();
    const QString title = m_clipboard.operations().first() == TInternalClipboard::OperationCopy
        ? QStringLiteral("Copie") : QStringLiteral("Déplacement");
    m_run = startTransferJob(
        m_host.window, title,
        [folder, archiveName, names, failures](const std::atomic<bool> &cancel, const TTransferEngine::ProgressFn &progress) {
            return archiveItems(folder, archiveName, names, cancel, progress, *failures);
        },
        [this, title, failures, then](const TransferResult &archived, bool stopped) {
            m_run = nullptr;
            if (archived.cancelled || stopped)
                return then(false);
            endIfThrown([&] { then(archiveFailuresAccepted(title, *failures)); }, [this] { pasteEnded(); });
        });
}

// Tells each item the archive lacks; true when there is none or the user wants them replaced
// all the same (No by default).
bool TTransferCommands::archiveFailuresAccepted(const QString &title, const QList<TransferError> &failures)
{
    const TransferPrompts &prompts = transferPrompts();
    for (const TransferError &failure : failures) {
        if (prompts.warning)
            prompts.warning(m_host.window, title,
                            appText(kMainSection, QStringLiteral("StrProblemeZipAvantC"))
                                + QLatin1Char('\n') + failure.item + QStringLiteral(" : ") + failure.reason,
                            {});
    }
    return failures.isEmpty()
        || (prompts.riskyQuestion
            && prompts.riskyQuestion(m_host.window,
                                     transferText("StrRemplacerSansArchive",
                                                  QStringLiteral("Ces éléments ne sont pas dans l'archive des originaux. "
                                                                 "Les remplacer quand même  ?"))));
}

void TTransferCommands::ActionNouveauDossierExecute()
{
    const QString folder = currentFolder();
    if (folder.isEmpty())
        return;
    const CreatedItem created = createNewFolder(
        folder, transferText("StrNomNouveauDossier", QStringLiteral("Nouveau dossier")));
    if (created.path.isEmpty()) {
        if (transferPrompts().warning)
            transferPrompts().warning(m_host.window, QStringLiteral("Ravendole"),
                                      folder + QStringLiteral(" : ") + created.error, {});
        return;
    }
    if (m_host.editNewItem)
        m_host.editNewItem(created.path, true);
}

QString TTransferCommands::chooseTemplate(const QStringList &templates, const QPoint &globalPos)
{
    if (m_menuChooser)
        return m_menuChooser(templates, globalPos);
    QMenu menu(m_host.window);
    menu.setObjectName(QStringLiteral("MenuNouveauDocument"));
    QFileIconProvider icons;
    for (const QString &path : templates) {
        const QFileInfo info(path);
        menu.addAction(icons.icon(info), info.completeBaseName())->setData(path);
    }
    if (!templates.isEmpty())
        menu.addSeparator();
    menu.addAction(emptyDocumentMenuText())->setData(QString());
    const QAction *chosen = menu.exec(globalPos);
    return chosen ? chosen->data().toString() : QStringLiteral("\n");   // "\n": nothing chosen
}

void TTransferCommands::ActionNouveauFichierExecute()
{
    const QString folder = currentFolder();
    if (folder.isEmpty())
        return;
    const QStringList templates = documentTemplates(SpecialFolderPath(CSIDL_TEMPLATES));
    const QString chosen = chooseTemplate(templates, QCursor::pos());
    if (chosen == QLatin1String("\n"))
        return;
    const CreatedItem created = createNewDocument(folder, chosen, emptyDocumentFileName());
    if (created.path.isEmpty()) {
        if (transferPrompts().warning)
            transferPrompts().warning(m_host.window, QStringLiteral("Ravendole"),
                                      folder + QStringLiteral(" : ") + created.error, {});
        return;
    }
    if (m_host.refreshList)
        m_host.refreshList();
    if (m_host.editNewItem)
        m_host.editNewItem(created.path, false);
}

void TTransferCommands::ActionSupprimerExecute()
{
    if (m_busy)
        return;
    const QList<SelectedItem> items = m_host.selection ? m_host.selection() : QList<SelectedItem>();
    if (items.isEmpty())
        return;
    QStringList paths;
    QList<QByteArray> native;
    for (const SelectedItem &item : items) {
        paths << item.path;
        native << item.native();
    }
    const QString question = paths.size() == 1
        ? transferText("StrConfirmeCorbeille1", QStringLiteral("Envoyer « %1 » à la corbeille ?"))
              .arg(QFileInfo(paths.first()).fileName())
        : transferText("StrConfirmeCorbeille", QStringLiteral("Envoyer ces %1 éléments à la corbeille ?"))
              .arg(FormatCount(paths.size()));
    const TransferPrompts &prompts = transferPrompts();
    if (prompts.question && prompts.question(m_host.window, question)) {
        m_busy = true;
        endIfThrown([&] {
            m_run = ShellFileOperation(ShellOperation::Delete, native, {}, QStringLiteral("Suppression"),
                                       FOF_ALLOWUNDO | FOF_SIMPLEPROGRESS, m_host.window,
                                       [this](bool) { deleteEnded(); });
        }, [this] { deleteEnded(); });
        return;
    }
    afterDelete();
}

void TTransferCommands::deleteEnded()
{
    m_busy = false;
    m_run = nullptr;
    runThen([this] { afterDelete(); }, [this] { tellStopped(); });
}

// The list is read again after a deletion, asked or not, the light on meanwhile.
void TTransferCommands::afterDelete()
{
    if (m_host.setNotifierLight)
        m_host.setNotifierLight(true);
    runThen([this] { if (m_host.refreshAll) m_host.refreshAll(); },
            [this] { if (m_host.setNotifierLight) m_host.setNotifierLight(false); });
    if (m_host.clearSelectionPane)
        m_host.clearSelectionPane();
}

/*
 * Carries out the main window's Copy, Cut, Paste, Delete, New folder and New document commands
 * through the host's callbacks. Copy and Cut only fill the internal clipboard; Paste and Delete
 * become queued works that run one at a time. enqueue starts a work when nothing is busy, and each
 * work's paths, throws included, lead to pasteEnded or deleteEnded, whose workEnded either starts
 * the next work or tells the progress window the queue is done. A paste may first save the items
 * it will replace into an originals archive on a worker, then run the paste itself; both show in
 * the one progress window made by form(). stop() empties the queue, lets the running work end, and
 * then calls its callback from workEnded through tellStopped.
 */
#include "TransferCommands.h"

#include "CreateItems.h"
#include "FileCopy.h"
#include "FormTransfert.h"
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
        // The exception is rethrown, so the caller still sees it once 'end' has settled the
        // bookkeeping.
        throw;
    }
}

// Runs 'body' and then 'after', also when 'body' throws.
template <typename Body, typename After>
void runThen(Body body, After after)
{
    // 'after' runs exactly once: inside the guard when 'body' throws, or here when it returns.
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

// Whether the item 'path' lies in 'folder' itself (compared by identity): pasted there it
// replaces nothing, since a copy becomes a duplicate and a move is refused.
bool liesIn(const QByteArray &path, const QByteArray &folder)
{
    rv::platform::NodeStat parent, target;
    // The parent path of "/home/u/f.txt" is "/home/u"; "/f.txt" (slash at index 0) and a name with
    // no slash both give "/".
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray parentPath = slash > 0 ? path.left(slash) : QByteArray("/");
    // Both paths are compared after following links, by node identity, so one folder reached
    // through two different paths still matches.
    return rv::platform::statFollow(parentPath, parent) && rv::platform::statFollow(folder, target)
        && parent.sameNode(target);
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
    // Entries are named by the bare item names, so each item sits at the archive's root under its
    // own name.
    TOriginalsArchive archive(QFile::encodeName(archiveName));
    TransferProgress report;
    report.itemsTotal = int(names.size());
    TransferResult result;
    for (const QByteArray &name : names) {
        const QString shown = folder + QFile::decodeName(name);
        report.currentItem = shown;
        // Progress is reported before each item, naming it; itemsDone counts every item handled,
        // failed ones included.
        progress(report);
        const QString reason = archive.addItem(nativeFolder + name, name, &cancel);
        // This is checked after each item. An item interrupted by a cancel is left out of the
        // archive and is not listed as a failure.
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
    // Surrounding spaces are trimmed. Without a callback the folder is empty, which the commands
    // treat as no folder.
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
    // When nothing is selected, the clipboard keeps what it had and the user is told, with two
    // language texts joined by CR LF.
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
    // Returns whether there was anything to discard, so the caller can tell whether the key did
    // something.
    if (!m_clipboard.isPending())
        return false;
    m_clipboard.clear();
    return true;
}

QString TTransferCommands::PasteRequest::title() const
{
    return copy ? transferText("StrTitreCopie", QStringLiteral("Copie"))
                : transferText("StrTitreDeplacement", QStringLiteral("Déplacement"));
}

void TTransferCommands::ActionCollerExecute()
{
    // No shown folder must never become "/" through the final slash.
    if (!m_clipboard.isPending() || currentFolder().isEmpty()) {
        // Emptying the clipboard emits pendingChanged(false) when something was pending, so Paste
        // is turned off here too.
        m_clipboard.clear();
        if (m_host.refreshList)
            m_host.refreshList();
        return;
    }
    PasteRequest request;
    request.sources = m_clipboard.nativePaths();
    // record gives every item the same operation, so the first one decides between Copy and Move.
    request.copy = m_clipboard.operations().first() == TInternalClipboard::OperationCopy;
    // The folder gets its final slash, so "/home/u" becomes "/home/u/", onto which the archive
    // step appends item names.
    request.folder = withSlash(currentFolder());
    // The request holds the items now: a Copy or Cut made while it waits is a new clipboard.
    m_clipboard.clear();
    // The request is captured by value, so the queued work keeps its own copy of the sources and
    // the folder.
    enqueue({describe(request.title(), request.sources, request.folder), [this, request] { startPaste(request); }});
}

TFormTransfert *TTransferCommands::progressForm() const
{
    return m_form;
}

TFormTransfert *TTransferCommands::form()
{
    // The window is made on first need and then kept, shared by every archive, paste and deletion.
    if (!m_form) {
        m_form = new TFormTransfert(m_host.window);
        // Without a window to own it, the progress window goes with these commands.
        if (!m_host.window)
            connect(this, &QObject::destroyed, m_form, [form = m_form.data()] { delete form; });
        // "Cancel all" drops the waiting works here; the running one stops through its own run.
        connect(m_form, &TFormTransfert::cancelAllRequested, this, [this] {
            m_waiting.clear();
            showWaiting();
        });
    }
    return m_form;
}

void TTransferCommands::enqueue(QueuedWork work)
{
    // While busy, the work is only stored and shown in the waiting list.
    if (m_busy) {
        m_waiting.append(std::move(work));
        showWaiting();
        return;
    }
    // m_busy is set before start, because a start can end its work at once and reach workEnded,
    // which must then find the queue busy.
    m_busy = true;
    work.start();   // each start ends its work itself, also when it throws
}

void TTransferCommands::workEnded()
{
    if (!m_busy)   // already ended (a step that threw, then its caller's guard)
        return;
    m_busy = false;
    m_run = nullptr;
    // On a stop the window hides even with failures listed, and nothing more starts, since stop()
    // has emptied the queue.
    if (m_stopping) {
        if (m_form)
            m_form->hide();
        tellStopped();
        return;
    }
    // With nothing waiting, queueDone lets the window hide, or stay when failures are listed.
    if (m_waiting.isEmpty()) {
        if (m_form)
            m_form->queueDone();
        return;
    }
    // The next work goes through enqueue, which sets m_busy again and starts it.
    QueuedWork next = m_waiting.takeFirst();
    showWaiting();
    enqueue(std::move(next));
}

void TTransferCommands::showWaiting()
{
    QStringList lines;
    for (const QueuedWork &work : std::as_const(m_waiting))
        lines << work.description;
    // The window is not created just to show an empty list, but once it exists it is always
    // updated, so its list can be emptied.
    if (m_form || !lines.isEmpty())
        form()->setWaiting(lines);
}

QString TTransferCommands::describe(const QString &title, const QList<QByteArray> &items, const QString &to)
{
    // A single item is shown by its name after the last slash, so "/a/b.txt" gives "b.txt";
    // several items are shown by their count.
    if (items.size() == 1) {
        const QByteArray &path = items.first();
        return transferText("StrAttenteUn", QStringLiteral("%1\u00a0: «\u00a0%2\u00a0» vers %3"))
            .arg(title, QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)), to);
    }
    return transferText("StrAttentePlusieurs", QStringLiteral("%1\u00a0: %2 éléments vers %3"))
        .arg(title, FormatCount(items.size()), to);
}

void TTransferCommands::startPaste(const PasteRequest &request)
{
    // The archive step decides, through its callback, whether the paste itself runs; a throw
    // anywhere in it ends the work.
    endIfThrown([&] { runOriginalsArchiveStep(request, [this, request](bool go) { pasteAfterArchive(request, go); }); },
                [this] { pasteEnded(); });
}

void TTransferCommands::pasteAfterArchive(const PasteRequest &request, bool go)
{
    // When the paste must not go on, or a stop is under way, the light goes off and the work ends
    // without pasting.
    if (!go || m_stopping) {
        runThen([this] { if (m_host.setNotifierLight) m_host.setNotifierLight(false); },
                [this] { pasteEnded(); });
        return;
    }
    // The light is switched off only on failure; the work ends either way.
    const auto ended = [this](bool ok) {
        runThen([this, ok] { if (!ok && m_host.setNotifierLight) m_host.setNotifierLight(false); },
                [this] { pasteEnded(); });
    };
    endIfThrown([&] {
        // When ShellFileOperation refuses, it calls 'ended' before returning, so pasteEnded may
        // already have run; the value assigned here is then null.
        m_run = ShellFileOperation(request.copy ? ShellOperation::Copy : ShellOperation::Move, request.sources,
                                   {request.folder}, request.title(), kPasteFlags, m_host.window, ended, form());
    }, [this] { pasteEnded(); });
}

void TTransferCommands::pasteEnded()
{
    // Both the end callback and a throw guard can reach here; the busy test lets only the first of
    // them end the work.
    if (!m_busy)
        return;
    m_run = nullptr;
    // workEnded runs even when the refresh throws, so a failing refresh still ends the work.
    runThen([this] { if (m_host.refreshList) m_host.refreshList(); }, [this] { workEnded(); });
}

bool TTransferCommands::confirmStop()
{
    // With nothing running, quitting needs no question.
    if (!m_busy)
        return true;
    const TransferPrompts &prompts = transferPrompts();
    // Without a riskyQuestion prompt the answer counts as No, and the quit is held back.
    return prompts.riskyQuestion
        && prompts.riskyQuestion(m_host.window,
                                 transferText("StrQuitterPendantTransfert",
                                              QStringLiteral("Une copie ou un déplacement est en cours. "
                                                             "L'annuler et quitter ?")));
}

void TTransferCommands::stop(const std::function<void()> &stopped)
{
    // Waiting works are dropped first, whether anything runs or not.
    m_waiting.clear();
    showWaiting();
    if (!m_busy) {
        stopped();
        return;
    }
    // The callback is kept for workEnded, which calls it through tellStopped once the running work
    // has ended.
    m_stopping = true;
    m_stopped = stopped;
    // m_run can be null, for example while a question of the archive step is open; the work then
    // notices m_stopping by itself.
    if (m_run)
        m_run->stop();
}

void TTransferCommands::tellStopped()
{
    if (!m_stopping)
        return;
    m_stopping = false;
    // The callback is taken out before it runs, so it is called at most once, even if it reenters.
    if (const auto stopped = std::exchange(m_stopped, {}))
        stopped();
}

// Before a paste replaces items of the target folder, offers once to save them into one
// archive in that folder. The paste goes on only once the archive is complete, or when the
// user, told which items it lacks, still wants them replaced: 'then' gets false when the
// paste must not take place.
void TTransferCommands::runOriginalsArchiveStep(const PasteRequest &request,
                                                const std::function<void(bool go)> &then)
{
    // With the setting off, the paste goes on at once.
    if (!TransferSettings::load().originalsArchive)
        return then(true);
    const QString &folder = request.folder;
    // The name is chosen now, before any question, so the folder messages below can name the
    // archive.
    const QString archiveName = originalsArchiveName(folder, QDateTime::currentDateTime());
    const TransferPrompts &prompts = transferPrompts();

    bool asked = false;
    const QByteArray nativeFolder = QFile::encodeName(folder);
    QList<QByteArray> names;   // the replaced items to archive, in clipboard order, by their bytes
    for (const QByteArray &path : request.sources) {
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        // A source is skipped when its name is empty (a path ending in '/'), when no item of that
        // name is in the target, or when the source already lies in the target itself.
        if (name.isEmpty() || !pathExists(nativeFolder + name) || liesIn(path, nativeFolder))
            continue;
        if (!asked) {
            asked = true;
            // There is one question for all items, asked at the first item to be replaced. No, or
            // no question prompt, lets the paste go on without an archive.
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
    const QString title = request.title();
    // The archive runs as a job of its own in the progress window, ahead of the paste and under
    // the paste's title.
    m_run = startTransferJob(
        m_host.window, title,
        [folder, archiveName, names, failures](const std::atomic<bool> &cancel, const TTransferEngine::ProgressFn &progress) {
            return archiveItems(folder, archiveName, names, cancel, progress, *failures);
        },
        [this, title, failures, then](const TransferResult &archived, bool stopped) {
            m_run = nullptr;
            // A cancelled archive, or a stop for a quit, prevents the paste.
            if (archived.cancelled || stopped)
                return then(false);
            // A throw while asking about failures ends the work instead of leaving the queue busy.
            endIfThrown([&] { then(archiveFailuresAccepted(title, *failures)); }, [this] { pasteEnded(); });
        },
        form());
}

// Tells each item the archive lacks; true when there is none or the user wants them replaced
// all the same (No by default).
bool TTransferCommands::archiveFailuresAccepted(const QString &title, const QList<TransferError> &failures)
{
    const TransferPrompts &prompts = transferPrompts();
    // One warning is shown for each failed item, naming it and its reason, before the single
    // question.
    for (const TransferError &failure : failures) {
        if (prompts.warning)
            prompts.warning(m_host.window, title,
                            appText(kMainSection, QStringLiteral("StrProblemeZipAvantC"))
                                + QLatin1Char('\n') + failure.item + QStringLiteral(" : ") + failure.reason,
                            {});
    }
    // With no failures the result is true and nothing is asked.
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
    // An empty path in the result means nothing was created, with 'error' as the reason shown
    // after the folder.
    if (created.path.isEmpty()) {
        if (transferPrompts().warning)
            transferPrompts().warning(m_host.window, QStringLiteral("Ravendole"),
                                      folder + QStringLiteral(" : ") + created.error, {});
        return;
    }
    // The new folder is handed to the host for editing, with true here where a new document passes
    // false.
    if (m_host.editNewItem)
        m_host.editNewItem(created.path, true);
}

QString TTransferCommands::chooseTemplate(const QStringList &templates, const QPoint &globalPos)
{
    // An installed chooser takes the menu's place.
    if (m_menuChooser)
        return m_menuChooser(templates, globalPos);
    QMenu menu(m_host.window);
    menu.setObjectName(QStringLiteral("MenuNouveauDocument"));
    QFileIconProvider icons;
    for (const QString &path : templates) {
        const QFileInfo info(path);
        // Each template shows its icon and its name without the extension, and carries its full
        // path as data.
        menu.addAction(icons.icon(info), info.completeBaseName())->setData(path);
    }
    if (!templates.isEmpty())
        menu.addSeparator();
    // The empty-document entry carries no path, so a closed menu returns "\n" instead and the two
    // cases stay apart.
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
    // 'chosen' is a template path, or empty for the empty document.
    const CreatedItem created = createNewDocument(folder, chosen, emptyDocumentFileName());
    if (created.path.isEmpty()) {
        if (transferPrompts().warning)
            transferPrompts().warning(m_host.window, QStringLiteral("Ravendole"),
                                      folder + QStringLiteral(" : ") + created.error, {});
        return;
    }
    // The list is read again before the new file is handed to the host for editing.
    if (m_host.refreshList)
        m_host.refreshList();
    if (m_host.editNewItem)
        m_host.editNewItem(created.path, false);
}

void TTransferCommands::ActionSupprimerExecute()
{
    const QList<SelectedItem> items = m_host.selection ? m_host.selection() : QList<SelectedItem>();
    if (items.isEmpty())
        return;
    QStringList paths;
    QList<QByteArray> native;
    for (const SelectedItem &item : items) {
        paths << item.path;
        native << item.native();
    }
    // A single item is asked about by its name, several by their count.
    const QString question = paths.size() == 1
        ? transferText("StrConfirmeCorbeille1", QStringLiteral("Envoyer « %1 » à la corbeille ?"))
              .arg(QFileInfo(paths.first()).fileName())
        : transferText("StrConfirmeCorbeille", QStringLiteral("Envoyer ces %1 éléments à la corbeille ?"))
              .arg(FormatCount(paths.size()));
    const TransferPrompts &prompts = transferPrompts();
    // A missing question prompt counts as No.
    if (prompts.question && prompts.question(m_host.window, question)) {
        const QString title = transferText("StrTitreSuppression", QStringLiteral("Suppression"));
        // The deletion waits its turn like a paste, described with the trash as its destination.
        enqueue({describe(title, native, transferText("StrLaCorbeille", QStringLiteral("la corbeille"))),
                 [this, native] { startDelete(native); }});
        return;
    }
    // When declined, the lists are still refreshed and the selection pane cleared, just as after a
    // deletion.
    afterDelete();
}

void TTransferCommands::startDelete(const QList<QByteArray> &items)
{
    endIfThrown([&] {
        // The end callback reaches deleteEnded whatever the outcome; a throw here reaches it
        // through the guard.
        m_run = ShellFileOperation(ShellOperation::Delete, items, {}, transferText("StrTitreSuppression", QStringLiteral("Suppression")),
                                   FOF_ALLOWUNDO | FOF_SIMPLEPROGRESS, m_host.window,
                                   [this](bool) { deleteEnded(); }, form());
    }, [this] { deleteEnded(); });
}

void TTransferCommands::deleteEnded()
{
    if (!m_busy)
        return;
    m_run = nullptr;
    // afterDelete refreshes the lists; workEnded follows even if that throws.
    runThen([this] { afterDelete(); }, [this] { workEnded(); });
}

// The list is read again after a deletion, asked or not, the light on meanwhile.
void TTransferCommands::afterDelete()
{
    if (m_host.setNotifierLight)
        m_host.setNotifierLight(true);
    // The light goes off after refreshAll, also when refreshAll throws.
    runThen([this] { if (m_host.refreshAll) m_host.refreshAll(); },
            [this] { if (m_host.setNotifierLight) m_host.setNotifierLight(false); });
    if (m_host.clearSelectionPane)
        m_host.clearSelectionPane();
}

/*
 * Runs the main window's shred and free-space wipe commands and builds the texts they show. Each
 * command first checks that no job runs, then asks for confirmation through shredDialogs. startJob
 * then creates a ShredJob, remembers it in s_job and hooks an end handler to its finished signal.
 * That handler clears s_job, shows the message that ShredEndMessage or WipeEndMessage builds from
 * the ShredResult, and calls the host's callbacks. stopShred sets s_quietEnd before cancelling, so
 * the handler skips the message. Method indices are shared by kMethods, the settings' index and
 * TShredMethod.
 */
#include "ShredCommands.h"

#include <QFile>

#include "Formatting.h"
#include "RVProgressDialog.h"
#include "ShredSettings.h"
#include "ShredJob.h"
#include "Volumes.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>

namespace {

// Language section of the main window's texts; kOwn is this module's own section, whose texts fall
// back to built-in French.
const QString kMain = QStringLiteral("FenetrePrincipale");
const QString kOwn = QStringLiteral("Broyage");
const int kListedFailures = 25;   // beyond that the message counts the rest

QString mainText(const char *key)
{
    // No built-in text here: an empty string comes back when the main window's section lacks the
    // key.
    return appText(kMain, QString::fromLatin1(key));
}

QString ownText(const char *key, const char *fallback)
{
    const QString text = appText(kOwn, QString::fromLatin1(key));
    // An empty value counts as missing, so the fallback is shown.
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// The running shred or wipe: the commands do not nest (the progress window leaves the window
// usable). Cleared by the job's end handler.
QPointer<ShredJob> s_job;
bool s_quietEnd = false;   // stopped for a quit: no end message

// Starts 'job', remembered as the running one; 'ended' gets its result on the window's thread.
void startJob(ShredJob *job, const std::function<void(const ShredResult &)> &ended)
{
    // Remembered before the job starts, so isShredRunning is true at once; the QPointer also
    // becomes null if the job object is destroyed.
    s_job = job;
    s_quietEnd = false;
    // Connected before start, so the handler is in place whenever the job finishes. s_job is
    // cleared before 'ended' runs, so a command started from inside 'ended' is not refused;
    // s_quietEnd is reset only after 'ended' has read it.
    QObject::connect(job, &ShredJob::finished, job, [ended](const ShredResult &result) {
        s_job = nullptr;
        ended(result);
        s_quietEnd = false;
    });
    job->start();
}

// The reason of one item of the end message, after its path.
QString failureReason(const ShredFailure &f)
{
    // Each kind picks a language text and fills in the engine's detail, the path, or the place
    // where the file was left.
    switch (f.kind) {
    case ShredFailure::NotOverwritten:
        return ownText("StrRaisonNonEcrase",
                       "écrasement impossible (%1)\u00a0; le fichier est conservé sous son nom")
            .arg(f.detail);
    case ShredFailure::NotRemoved:
        // A file that could not be removed but was moved names where it now is.
        if (!f.leftAt.isEmpty())
            return ownText("StrRaisonDeplace",
                           "suppression impossible (%1)\u00a0; il se trouve maintenant sous %2")
                .arg(f.detail, f.leftAt);
        return ownText("StrRaisonNonSupprime", "suppression impossible (%1)").arg(f.detail);
    case ShredFailure::NotRead:
        return ownText("StrRaisonIllisible", "lecture impossible (%1)\u00a0; son contenu est intact")
            .arg(f.detail);
    case ShredFailure::MountRoot:
        return ownText("StrRaisonMontage", "un autre volume y est monté\u00a0: non broyé");
    case ShredFailure::NotEmpty:
        return ownText("StrRaisonNonVide", "conservé\u00a0: il contient des éléments non broyés");
    case ShredFailure::PartlyShredded:
        return ownText("StrRaisonInterrompu",
                       "broyage interrompu\u00a0: le reste de son contenu est intact");
    case ShredFailure::Untouched:
        // No reason: the line shows only the path.
        return QString();
    case ShredFailure::WipeNoVolume:
        return ownText("StrEspaceSansVolume", "Aucun volume ne contient %1.").arg(f.path);
    case ShredFailure::WipeNoPlace:
        return ownText("StrEspaceSansDossier",
                       "Impossible de créer le dossier de travail sur %1 (%2).")
            .arg(f.path, f.detail);
    case ShredFailure::WipeBusy:
        return ownText("StrEspaceEnCours",
                       "Un effacement de l'espace libre de %1 est déjà en cours.")
            .arg(f.path);
    case ShredFailure::WipeWrite:
        return ownText("StrEspaceEcriture", "Écriture impossible sur %1 (%2).").arg(f.path, f.detail);
    }
    // Reached only for a kind value not listed above; the engine's detail is shown as it is.
    return f.detail;
}

bool isWipeReason(const ShredFailure &f)
{
    // Treats WipeNoVolume and every kind with a higher value as a wipe's reason, so the shred
    // kinds must keep lower values.
    return f.kind >= ShredFailure::WipeNoVolume;
}

// One line per item ("path — reason"; a wipe's reason is a sentence of its own), at most
// kListedFailures of them.
QString failureLines(const QList<ShredFailure> &failures)
{
    QStringList lines;
    // Example: 30 failures give 25 lines followed by "... et 5 autres".
    for (int i = 0; i < failures.size() && i < kListedFailures; ++i) {
        const ShredFailure &f = failures[i];
        const QString reason = failureReason(f);
        // A wipe's reason already names the path, so it stands on its own line.
        if (isWipeReason(f))
            lines << reason;
        else
            lines << (reason.isEmpty() ? f.path : f.path + QStringLiteral(" — ") + reason);
    }
    if (failures.size() > kListedFailures)
        lines << ownText("StrEtAutres", "... et %1 autres").arg(failures.size() - kListedFailures);
    return lines.join(QLatin1Char('\n'));
}

bool isLeftByCancel(const ShredFailure &f)
{
    // Untouched and PartlyShredded are what a cancel leaves behind; every other kind is a real
    // failure.
    return f.kind == ShredFailure::Untouched || f.kind == ShredFailure::PartlyShredded;
}

QString stoppedText(const ShredStop &stop)
{
    const QString line = ownText("StrPassesArretees",
                                 "Écrasement de %1 arrêté à la passe %2/%3 (%4\u00a0%).")
                             .arg(stop.path, QString::number(stop.pass),
                                  QString::number(stop.passes), QString::number(stop.percent));
    QString fate;
    // The fate depends on how far the stopped file got. Not removed means the file is still there.
    // Reaching pass 2 means pass 1 covered all of it. Stopping during pass 1 leaves part of it
    // never overwritten.
    if (!stop.removed)
        fate = ownText("StrFichierConserve", "Le fichier n'a pas pu être supprimé.");
    else if (stop.pass > 1)
        fate = ownText("StrFichierUnePasse",
                       "Le fichier a été supprimé\u00a0; tout son contenu avait été écrasé au moins une fois.");
    else
        fate = ownText("StrFichierPartiel",
                       "Le fichier a été supprimé\u00a0; une partie de son contenu n'a jamais été écrasée.");
    return line + QLatin1Char('\n') + fate;
}

} // namespace

QString ShredEndMessage(const ShredResult &result)
{
    QList<ShredFailure> left, failed;
    for (const ShredFailure &f : result.failures)
        (isLeftByCancel(f) ? left : failed).append(f);
    QStringList blocks;
    // The abandonment header appears when a file was stopped mid-write or anything was left by the
    // cancel; with no stop and no failures, the whole message is empty.
    if (!result.stopped.isEmpty() || !left.isEmpty())
        blocks << ownText("StrAbandon", "Broyage abandonné par l'utilisateur.");
    if (!result.stopped.isEmpty())
        blocks << stoppedText(result.stopped);
    if (!left.isEmpty())
        blocks << ownText("StrIntacts", "Éléments laissés intacts\u00a0:") + QLatin1Char('\n')
                      + failureLines(left);
    if (!failed.isEmpty())
        blocks << ownText("StrNonBroyes", "Ces éléments n'ont pas pu être écrasés ou supprimés\u00a0:")
                      + QStringLiteral("\n\n") + failureLines(failed);
    // Blocks are separated by a blank line.
    return blocks.join(QStringLiteral("\n\n"));
}

QString WipeEndMessage(const ShredResult &result)
{
    QString text;
    // A wipe's message always starts with its outcome's sentence, followed by its reasons if there
    // are any.
    switch (result.outcome) {
    case soFailed:
        text = ownText("StrOperationErreur", "Une erreur s'est produite pendant l'opération.");
        break;
    case soUserCancel:
        text = ownText("StrOperationAbandon", "Opération abandonnée par l'utilisateur.");
        break;
    case soDone:
        text = ownText("StrOperationReussie", "L'opération s'est terminée avec succès.");
        break;
    }
    if (!result.failures.isEmpty())
        text += QStringLiteral("\n\n") + failureLines(result.failures);
    // The reserved space is mentioned only after a successful wipe that left some of it;
    // FormatSize shows the byte count.
    if (result.outcome == soDone && result.reservedLeft > 0)
        text += QStringLiteral("\n\n")
                + ownText("StrEspaceReserve",
                          "L'espace réservé à l'administrateur (%1) n'a pas pu être écrasé\u00a0: "
                          "seul un administrateur peut l'atteindre.")
                      .arg(FormatSize(quint64(result.reservedLeft)));
    return text;
}

ShredDialogs &shredDialogs()
{
    // Built on the first call and kept for the program's life; tests overwrite its members. The
    // question defaults to No, so Enter alone does not confirm.
    static ShredDialogs dialogs{
        [](QWidget *parent, const QString &text) {
            return QMessageBox::warning(parent, QApplication::applicationDisplayName(), text,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   == QMessageBox::Yes;
        },
        [](QWidget *parent, const QString &text) {
            QMessageBox::warning(parent, QApplication::applicationDisplayName(), text);
        },
        [](QWidget *parent, const QString &text, bool error) {
            // 'error' picks the critical icon; otherwise an information box is shown.
            if (error)
                QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
            else
                QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
        }};
    return dialogs;
}

namespace {

// The methods' names and pass counts, index by index; "passe" words come from the texts too.
struct MethodWords
{
    const char *key;
    const char *name;
    int passes;
};
// A method's position in this table is its value. ShredSelection casts an index in 0..5 to
// TShredMethod, ShredProgressCaption uses int(method) as an index, and ActionDiskPurgeExecute asks
// for the caption of smUSDOD_E, so the order must match TShredMethod. The pass counts only feed
// the captions.
constexpr MethodWords kMethods[] = {
    {"StrMethodeZeros", "Zéros", 1},
    {"StrMethodeAleatoire", "Données pseudo-aléatoires", 1},
    {"StrMethodeRCMP", "RCMP (DSX)", 3},
    {"StrMethodeDoDE", "US DoD 5220.22-M (E)", 3},
    {"StrMethodeDoDECE", "US DoD 5220.22-M (ECE)", 7},
    {"StrMethodeGutmann", "Gutmann", 35},
};

QString methodName(int index)
{
    // No bounds check here: callers check the index against the table first.
    return ownText(kMethods[index].key, kMethods[index].name);
}

} // namespace

QString ShredMethodCaption(int index)
{
    // An index outside the table gives an empty caption.
    if (index < 0 || index >= int(std::size(kMethods)))
        return QString();
    const int passes = kMethods[index].passes;
    // Example: with the built-in texts, index 5 gives "Gutmann (35 passes)" and index 0 gives
    // "Zéros (1 passe)".
    const QString count = passes == 1 ? ownText("StrUnePasse", "1 passe")
                                      : ownText("StrNPasses", "%1 passes").arg(passes);
    return QStringLiteral("%1 (%2)").arg(methodName(index), count);
}

QString ShredProgressCaption(const ShredProgress &progress, TShredMethod method)
{
    // A report with pass 0 is captioned as a free-space wipe of its target.
    if (progress.pass == 0)
        return ownText("StrDestructionEspaceLibre", "Destruction de l'espace libre de %1").arg(progress.target);
    const int index = int(method);
    // A method outside the table leaves the name empty instead of reading past the table.
    const QString name = index >= 0 && index < int(std::size(kMethods)) ? methodName(index) : QString();
    return ownText("StrDestructionPasse", "Destruction (%1, passe %2/%3) %4")
        .arg(name, QString::number(progress.pass), QString::number(progress.passes), progress.target);
}

QString ShredQuestion(const QList<ShredSelectionItem> &selection)
{
    if (selection.isEmpty())
        return QString();
    // One item: its file name, without the folder, goes between the two parts of the main window's
    // question.
    if (selection.size() == 1) {
        const QString caption = QFileInfo(selection.first().path).fileName();
        return mainText("StrBroyerFichier") + caption + mainText("StrBroyerFichier2");
    }
    return mainText("StrBroyerSelection");
}

QStringList ShredOrder(const QStringList &paths)
{
    QStringList sorted = paths;
    // Case-insensitive, and stable, so names that differ only in case keep their given order
    // before the reversal. Example: "b", "A", "a" sort to "A", "a", "b" and come back as "b", "a",
    // "A".
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    std::reverse(sorted.begin(), sorted.end());
    return sorted;
}

bool isShredRunning()
{
    // True while the job object exists and its end handler has not yet run.
    return !s_job.isNull();
}

void stopShred(const std::function<void()> &stopped)
{
    if (!s_job) {
        // Nothing runs, so 'stopped' is called at once, before this returns.
        stopped();
        return;
    }
    // Set before the cancel so that the end handler, which reads it, skips the end message.
    s_quietEnd = true;
    s_job->cancel();
    // Connected after the command's own end handler: the list is back to normal first.
    QObject::connect(s_job, &ShredJob::finished, s_job, [stopped] { stopped(); });
}

ShredJob *ShredSelection(int posX, int posY, const QStringList &paths, int methodIndex,
                         QWidget *parent)
{
    QList<ShredSelectionItem> items;
    for (const QString &path : paths)
        items.append({path, false});
    return ShredSelection(posX, posY, items, methodIndex, parent);
}

ShredJob *ShredSelection(int posX, int posY, const QList<ShredSelectionItem> &items,
                         int methodIndex, QWidget *parent)
{
    // An index outside 0..5 falls back to smPseudorandom.
    const TShredMethod method = methodIndex >= 0 && methodIndex <= 5
                                    ? TShredMethod(methodIndex)
                                    : smPseudorandom;
    // The order is decided on the shown paths (as ShredOrder does); the engine gets each item's
    // real bytes, so two names that show alike are still two items.
    QList<ShredSelectionItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ShredSelectionItem &a, const ShredSelectionItem &b) {
        return a.path.compare(b.path, Qt::CaseInsensitive) < 0;
    });
    QList<QByteArray> ordered;
    // Walked from the end, so the job receives the paths in the order ShredOrder gives.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
        ordered << it->native();
    return new ShredJob(ShredWorker::Kind::Shred, ordered, method, parent, posX, posY);
}

namespace {

// What follows a shred on the window's thread: the list back to normal, then the one end
// message (a warning when something could not be shredded), then the panes.
void shredEnded(const ShredCommandHost &host, const ShredResult &result)
{
    // The list is restored in the reverse order of ActionShredderExecute's setup, even on a quiet
    // end.
    if (host.suspendList)
        host.suspendList(false);
    if (host.setListBusy)
        host.setListBusy(false);
    if (s_quietEnd)
        return;   // the program is quitting: nothing more to tell
    const QString message = ShredEndMessage(result);
    // A warning is shown only when something failed for a reason other than the cancel. A message
    // made only of cancel leftovers goes in an information box, and an empty message shows
    // nothing.
    const bool failed = std::any_of(result.failures.cbegin(), result.failures.cend(),
                                    [](const ShredFailure &f) { return !isLeftByCancel(f); });
    if (failed)
        shredDialogs().warn(host.parent, message);
    else if (!message.isEmpty())
        shredDialogs().inform(host.parent, message, false);
}

// The command's last step, whichever way it ends.
void commandEnded(const ShredCommandHost &host)
{
    // The folder-size pane gets the main window's default text back, and then 'ended' closes the
    // command.
    if (host.resetStatusPanes)
        host.resetStatusPanes(mainText("StrTailleDossier"));
    if (host.ended)
        host.ended();
}

} // namespace

void ActionShredderExecute(const ShredCommandHost &host)
{
    // Only one job runs at a time: a second command beeps and ends at once, still calling 'ended'
    // so the host's step completes.
    if (s_job) {
        QApplication::beep();
        if (host.ended)
            host.ended();
        return;
    }
    // Places the progress window a third of the way across and halfway down the main window.
    // Example: a frame at 100,50 of 900×600 gives 400,350.
    const int posX = host.frame.left() + host.frame.width() / 3;
    const int posY = host.frame.top() + host.frame.height() / 2;
    // If startup did not complete and the program is not already closing, the user is told, the
    // program is asked to quit, and nothing is shredded.
    if (!host.startupDone && !host.closing) {
        shredDialogs().inform(host.parent, mainText("StrModuleIntrouvable2") + QLatin1Char('\n')
                                               + mainText("StrReinstallation"), false);
        if (host.quit)
            host.quit();
        commandEnded(host);
        return;   // nothing is shredded by a program that is quitting
    }
    const QString question = ShredQuestion(host.selection);
    ShredSettings settings;
    const bool read = ShredSettings::load(settings);
    const int index = settings.methodIndex;
    // Unreadable settings, an empty question or selection, or a No answer all end the command
    // without a job.
    if (!read || question.isEmpty() || host.selection.isEmpty()
        || !shredDialogs().askYesNo(host.parent, question + QLatin1Char('\n') + ShredMethodCaption(index))) {
        commandEnded(host);
        return;
    }
    // The list is marked busy and frozen before the job starts; shredEnded undoes both.
    if (host.setListBusy)
        host.setListBusy(true);
    if (host.suspendList)
        host.suspendList(true);
    startJob(ShredSelection(posX, posY, host.selection, index, host.parent),
             [host](const ShredResult &result) {
                 shredEnded(host, result);
                 commandEnded(host);
             });
}

void WipeDriveFreeSpace(const QString &path, QWidget *parent,
                        const std::function<void(TShredOutcome)> &ended)
{
    // The busy cursor is pushed here and popped in the end handler, once per wipe.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The wipe always uses smUSDOD_E, the method named in ActionDiskPurgeExecute's question; the
    // path is turned into bytes with QFile's file-name encoding.
    auto *job = new ShredJob(ShredWorker::Kind::Wipe, {QFile::encodeName(path)}, smUSDOD_E, parent);
    startJob(job, [parent, ended](const ShredResult &result) {
        QApplication::restoreOverrideCursor();
        // A quiet end drops the message but still reports the outcome to 'ended'; the error icon
        // is used only for soFailed.
        if (!s_quietEnd)
            shredDialogs().inform(parent, WipeEndMessage(result), result.outcome == soFailed);
        if (ended)
            ended(result.outcome);
    });
}

void ActionDiskPurgeExecute(const ShredCommandHost &host)
{
    if (s_job) {
        QApplication::beep();
        return;
    }
    // A node without a file-system path has no volume to wipe: refused like no selection.
    if (host.treeSelectionCount != 1 || host.treeSelectedPath.trimmed().isEmpty()) {
        // Exactly one tree node with a non-blank path is required.
        shredDialogs().inform(host.parent, mainText("StrEffacerLespaceLib") + QStringLiteral("\n\n")
                                               + mainText("StrAucunePartitionSel"), false);
        return;
    }
    // The danger warning is shown every time, before the question.
    shredDialogs().warn(host.parent, mainText("StrATTENTION") + QStringLiteral("\n\n")
                                         + mainText("StrProcedureDangereuse"));
    // The wipe always overwrites with the three passes of US DoD 5220.22-M (E): say so.
    const QString caption = ShredMethodCaption(int(smUSDOD_E));
    // The question names the volume's mount point, or the selected path when no mount point is
    // found.
    const QString volume = rv::platform::volumeOf(host.treeSelectedPath).mountPoint;
    const QString question = mainText("StrShredPart1") + QLatin1Char(' ')
                             + (volume.isEmpty() ? host.treeSelectedPath : volume)
                             + QStringLiteral(" ?\n") + caption + QLatin1Char('\n')
                             + mainText("StrShredPart2");
    // On Yes, the wipe starts and this returns at once; the host's 'ended' runs from the wipe's
    // end handler, whatever the outcome.
    if (shredDialogs().askYesNo(host.parent, question))
        WipeDriveFreeSpace(host.treeSelectedPath, host.parent, [ended = host.ended](TShredOutcome) {
            if (ended)
                ended();
        });
}

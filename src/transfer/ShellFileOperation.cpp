/*
 * Turns a Move, Copy or Delete request into a TransferJob that runs a TTransferEngine on the
 * worker, started through startTransferJob, in the shared progress window when one is given.
 * Checks that need no worker, such as pasting a folder into itself, are made first and end the
 * request at once through 'ended'. When the run finishes, refusals and item errors are reported
 * through the prompts, one replaceable set of callbacks kept in a function-local static, and
 * 'ended' then learns whether everything succeeded. Texts come from the transfer section of the
 * language file, with the French design texts as fallback.
 */
#include "ShellFileOperation.h"

#include "FormTransfert.h"
#include "Formatting.h"

#include <QFile>
#include <QMessageBox>
#include <QPointer>

#include "ThumbnailFiles.h"
#include "Trash.h"

namespace {

// These are the default prompts. question leaves the choice of default button to QMessageBox,
// while riskyQuestion makes No the default.
TransferPrompts messageBoxPrompts()
{
    TransferPrompts prompts;
    prompts.question = [](QWidget *parent, const QString &text) {
        return QMessageBox::question(parent, QStringLiteral("Ravendole"), text,
                                     QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    prompts.riskyQuestion = [](QWidget *parent, const QString &text) {
        return QMessageBox::question(parent, QStringLiteral("Ravendole"), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    prompts.warning = [](QWidget *parent, const QString &title, const QString &text,
                         const QString &details) {
        // The details become the box's detailed text, and only when they are not empty.
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        if (!details.isEmpty())
            box.setDetailedText(details);
        box.exec();
    };
    prompts.information = [](QWidget *parent, const QString &text) {
        QMessageBox::information(parent, QStringLiteral("Ravendole"), text);
    };
    return prompts;
}

TransferPrompts &prompts()
{
    // Built on first use. setTransferPrompts assigns into this same instance, so every later call
    // sees the replacement.
    static TransferPrompts instance = messageBoxPrompts();
    return instance;
}

QString trashItem(const QByteArray &path)
{
    // Thumbnails are removed only once the item is in the trash; a failed trash returns its
    // message and leaves them in place.
    const QString error = rv::platform::moveToTrashNative(path);
    if (error.isEmpty())
        rv::platform::removeThumbnails(path);
    return error;
}

void showRefusal(QWidget *parent, const QString &title, TransferResult::Refusal refusal,
                 const QString &item)
{
    // Any refusal other than OntoItself gets the subfolder message; the refused item follows on
    // its own line.
    const QString message = refusal == TransferResult::Refusal::OntoItself
        ? transferText("StrCollerSurLuiMeme",
                       QStringLiteral("Un élément ne peut pas être collé sur lui-même :"))
        : transferText("StrCollerDansSousDossier",
                       QStringLiteral("Un dossier ne peut pas être collé dans l'un de ses propres sous-dossiers :"));
    // When the warning prompt is empty, nothing is shown.
    if (prompts().warning)
        prompts().warning(parent, title, message + QLatin1Char('\n') + item, {});
}

} // namespace

const TransferPrompts &transferPrompts()
{
    return prompts();
}

void setTransferPrompts(const TransferPrompts &value)
{
    // A value whose question, warning and information are all empty restores the message boxes,
    // whatever its riskyQuestion holds.
    prompts() = value.question || value.warning || value.information ? value : messageBoxPrompts();
}

QString transferText(const char *key, const QString &designText)
{
    const QString value = appText(QStringLiteral("Transfert"), QLatin1String(key));
    // An empty language text falls back to the design text.
    return value.isEmpty() ? designText : value;
}

TransferJobRun *startTransferJob(QWidget *parent, const QString &title, const TransferJob &job,
                                 const TransferEnded &ended, TFormTransfert *form)
{
    auto *run = new TransferJobRun(parent, title, job, form);
    QObject::connect(run, &TransferJobRun::finished, run,
                     [run, ended](const TransferResult &result) { ended(result, run->isStopped()); });
    run->start();
    return run;
}

namespace {

// The language file's text for the engine's own reasons.
QString reasonText(const TransferError &error)
{
    // The engine's own reason codes map to language keys, with the engine's text as the design
    // text, so an untranslated key keeps that text. Any other code keeps its reason unchanged.
    static const std::pair<int, const char *> keys[] = {
        {TransferError::FileInTheWay, "StrFichierDansLaCible"},
        {TransferError::FolderInTheWay, "StrDossierDansLaCible"},
        {TransferError::SocketNotCopied, "StrSocketNonCopiee"},
        {TransferError::PlacedByThisPaste, "StrNomPrisParCeCollage"},
        {TransferError::SourceChanged, "StrSourceModifiee"},
        {TransferError::FolderOfThisPaste, "StrDossierDeCeCollage"},
    };
    for (const auto &[code, key] : keys) {
        if (error.code == code)
            return transferText(key, error.reason);
    }
    return error.reason;
}

void showAttributeWarning(QWidget *parent, const QString &title, const TransferResult &result)
{
    if (result.attributesNotKept == 0 || !prompts().warning)
        return;
    const TransferError &first = result.firstAttributeWarning;
    const QString text = transferText("StrAttributsNonGardes",
                                      QStringLiteral("Le contenu est copié, mais les droits, le propriétaire ou les dates "
                                                     "de %1 élément(s) n'ont pas pu être gardés (le volume cible ne les "
                                                     "conserve peut-être pas) :"))
                             .arg(result.attributesNotKept)
        + QLatin1Char('\n') + first.item + QStringLiteral(" : ") + first.reason;
    prompts().warning(parent, title, text, {});
}

} // namespace

void showTransferErrors(QWidget *parent, const QString &title, const TransferResult &result,
                        TFormTransfert *form)
{
    if (form) {
        // This is a copy, so the result keeps the engine's reasons while the form gets the
        // language texts.
        QList<TransferError> errors = result.errors;
        for (TransferError &error : errors)
            error.reason = reasonText(error);
        form->addFailures(errors);
    }
    showAttributeWarning(parent, title, result);
    // The attribute warning is shown in both cases. The error message is shown only without a
    // form, when there are errors and a warning prompt exists.
    if (form || result.errors.isEmpty() || !prompts().warning)
        return;
    QStringList lines;
    for (const TransferError &error : result.errors)
        lines << error.item + QStringLiteral(" : ") + reasonText(error);
    // The text holds at most 12 lines. For example, 15 errors show 12 lines and "…", and all 15 go
    // to the details; with 12 or fewer the details stay empty.
    constexpr int kShown = 12;
    QString text = transferText("StrErreursTransfert",
                                QStringLiteral("Ces éléments n'ont pas pu être traités :"))
        + QLatin1Char('\n') + lines.mid(0, kShown).join(QLatin1Char('\n'));
    if (lines.size() > kShown)
        text += QStringLiteral("\n…");
    prompts().warning(parent, title, text, lines.size() > kShown ? lines.join(QLatin1Char('\n')) : QString());
}

TransferJobRun *ShellFileOperation(int operation, const QStringList &sources, const QStringList &targets,
                                   const QString &title, int flags, QWidget *parent,
                                   const std::function<void(bool)> &ended, TFormTransfert *form)
{
    QList<QByteArray> native;
    // encodeName turns the names into native bytes for the overload below.
    for (const QString &source : sources)
        native << QFile::encodeName(source);
    return ShellFileOperation(operation, native, targets, title, flags, parent, ended, form);
}

TransferJobRun *ShellFileOperation(int operation, const QList<QByteArray> &native, const QStringList &targets,
                                   const QString &title, int flags, QWidget *parent,
                                   const std::function<void(bool)> &ended, TFormTransfert *form)
{
    Q_UNUSED(flags);
    // Each early exit tells 'ended' false and returns no run.
    const auto refuse = [&ended] {
        ended(false);
        return nullptr;
    };
    if (native.isEmpty())
        return refuse();

    TransferJob job;
    if (operation == ShellOperation::Delete) {
        // The job takes the paths by value, since it runs on the worker after this call has
        // returned; each item goes to the trash through trashItem.
        job = [native](const std::atomic<bool> &cancel, const TTransferEngine::ProgressFn &progress) {
            TTransferEngine engine(cancel, progress);
            return engine.trash(native, trashItem);
        };
    } else if (operation == ShellOperation::Move || operation == ShellOperation::Copy) {
        if (targets.isEmpty())
            return refuse();
        // Only the first target is used, as the destination folder.
        const QByteArray target = QFile::encodeName(targets.first());
        QByteArray refused;
        const auto op = operation == ShellOperation::Move ? TransferOperation::Move : TransferOperation::Copy;
        // This check runs before any job starts: a refused paste shows its message naming the
        // refused item and touches nothing.
        const auto refusal = TTransferEngine::checkPaste(native, target, &refused, op);
        if (refusal != TransferResult::Refusal::None) {
            showRefusal(parent, title, refusal, QFile::decodeName(refused));
            return refuse();
        }
        // The duplicate word is read from the language file here, on the GUI thread; only its
        // UTF-8 bytes go to the worker.
        const QByteArray word = transferText("StrMotCopie", QStringLiteral("copie")).toUtf8();
        job = [native, target, op, word](const std::atomic<bool> &cancel,
                                          const TTransferEngine::ProgressFn &progress) {
            TTransferEngine engine(cancel, progress);
            engine.setDuplicateWord(word);
            return engine.paste(op, native, target);
        };
    } else {
        return refuse();
    }
    // A QPointer becomes null when the form is destroyed, which the end lambda checks before
    // listing failures in it.
    const QPointer<TFormTransfert> shared(form);
    return startTransferJob(parent, title, job, [parent, title, ended, shared, form](const TransferResult &result, bool stopped) {
        // A run stopped for a quit tells nothing more.
        if (!stopped) {
            if (result.refusal != TransferResult::Refusal::None)   // the folders changed meanwhile
                showRefusal(parent, title, result.refusal, result.refusedItem);
            // Without a form, the errors go into one message; with a form that still exists, they
            // go into it; a form destroyed meanwhile shows nothing.
            if (!form || shared)
                showTransferErrors(parent, title, result, shared);
        }
        // 'ended' runs after a stop as well, so the caller always learns that the run is over;
        // succeeded() decides the flag.
        ended(result.succeeded());
    }, form);
}

#include "ShellFileOperation.h"

#include "FormTransfert.h"
#include "Formatting.h"

#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include "Trash.h"

namespace {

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
    static TransferPrompts instance = messageBoxPrompts();
    return instance;
}

QString trashItem(const QByteArray &path)
{
    return rv::platform::moveToTrashNative(path);
}

// Carries the worker's reports to the GUI thread: it lives there, so a signal emitted from
// the worker is queued to the window.
class ProgressRelay : public QObject
{
    Q_OBJECT
signals:
    void progress(const TransferProgress &progress);
};

void showRefusal(QWidget *parent, const QString &title, TransferResult::Refusal refusal,
                 const QString &item)
{
    const QString message = refusal == TransferResult::Refusal::OntoItself
        ? transferText("StrCollerSurLuiMeme",
                       QStringLiteral("Un élément ne peut pas être collé sur lui-même :"))
        : transferText("StrCollerDansSousDossier",
                       QStringLiteral("Un dossier ne peut pas être collé dans l'un de ses propres sous-dossiers :"));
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
    prompts() = value.question || value.warning || value.information ? value : messageBoxPrompts();
}

QString transferText(const char *key, const QString &designText)
{
    const QString value = appText(QStringLiteral("Transfert"), QLatin1String(key));
    return value.isEmpty() ? designText : value;
}

TransferResult runTransferJob(QWidget *parent, const QString &title, const TransferJob &job)
{
    qRegisterMetaType<TransferProgress>();
    std::atomic<bool> cancel{false};
    TransferResult result;
    TFormTransfert form(parent);
    form.setWindowTitle(title);
    ProgressRelay relay;
    QObject::connect(&relay, &ProgressRelay::progress, &form, &TFormTransfert::showProgress);
    QObject::connect(&form, &TFormTransfert::cancelRequested, &form, [&cancel] { cancel = true; });

    // The job only touches 'cancel', 'relay' (to emit) and 'result', which all outlive the
    // thread: we wait for it below before any of them goes.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        result = job(cancel, [&relay](const TransferProgress &p) { emit relay.progress(p); });
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &form, [&form] { form.show(); });
    showTimer.start(500);
    thread->start();
    loop.exec();
    thread->wait();
    form.setFinished();
    return result;
}

namespace {

// The language file's text for the engine's own reasons.
QString reasonText(const TransferError &error)
{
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

void showTransferErrors(QWidget *parent, const QString &title, const TransferResult &result)
{
    showAttributeWarning(parent, title, result);
    if (result.errors.isEmpty() || !prompts().warning)
        return;
    QStringList lines;
    for (const TransferError &error : result.errors)
        lines << error.item + QStringLiteral(" : ") + reasonText(error);
    constexpr int kShown = 12;
    QString text = transferText("StrErreursTransfert",
                                QStringLiteral("Ces éléments n'ont pas pu être traités :"))
        + QLatin1Char('\n') + lines.mid(0, kShown).join(QLatin1Char('\n'));
    if (lines.size() > kShown)
        text += QStringLiteral("\n…");
    prompts().warning(parent, title, text, lines.size() > kShown ? lines.join(QLatin1Char('\n')) : QString());
}

bool ShellFileOperation(int operation, const QStringList &sources, const QStringList &targets,
                        const QString &title, int flags, QWidget *parent)
{
    QList<QByteArray> native;
    for (const QString &source : sources)
        native << QFile::encodeName(source);
    return ShellFileOperation(operation, native, targets, title, flags, parent);
}

bool ShellFileOperation(int operation, const QList<QByteArray> &native, const QStringList &targets,
                        const QString &title, int flags, QWidget *parent)
{
    Q_UNUSED(flags);
    if (native.isEmpty())
        return false;

    TransferJob job;
    if (operation == ShellOperation::Delete) {
        job = [&native](const std::atomic<bool> &cancel, const TTransferEngine::ProgressFn &progress) {
            TTransferEngine engine(cancel, progress);
            return engine.trash(native, trashItem);
        };
    } else if (operation == ShellOperation::Move || operation == ShellOperation::Copy) {
        if (targets.isEmpty())
            return false;
        const QByteArray target = QFile::encodeName(targets.first());
        QByteArray refused;
        const auto refusal = TTransferEngine::checkPaste(native, target, &refused);
        if (refusal != TransferResult::Refusal::None) {
            showRefusal(parent, title, refusal, QFile::decodeName(refused));
            return false;
        }
        const auto op = operation == ShellOperation::Move ? TransferOperation::Move : TransferOperation::Copy;
        job = [&native, target, op](const std::atomic<bool> &cancel,
                                     const TTransferEngine::ProgressFn &progress) {
            TTransferEngine engine(cancel, progress);
            return engine.paste(op, native, target);
        };
    } else {
        return false;
    }
    const TransferResult result = runTransferJob(parent, title, job);
    if (result.refusal != TransferResult::Refusal::None)   // the folders changed meanwhile
        showRefusal(parent, title, result.refusal, result.refusedItem);
    showTransferErrors(parent, title, result);
    return result.succeeded();
}

#include "ShellFileOperation.moc"

/*
 * Implements the engine's work for one call at a time: each paste or trash call builds its own Run
 * from the cancel flag, the progress callback and the report interval, and that Run collects the
 * result. A paste first asks checkPaste for a refusal, so nothing is touched when there is one. It
 * then opens the target once to learn its identity and mount, weighs or counts every source, and
 * places the items one by one. Trash only counts the items and hands each path to the caller's
 * function.
 */
#include "TransferRun.h"

#include "DuplicateName.h"
#include "FileAt.h"

// The engine's own negative codes get their texts here; any other code, such as an errno value,
// goes to errorText.
QString TTransferEngine::Run::reasonText(int error)
{
    switch (error) {
    case TransferError::FileInTheWay:
        return QStringLiteral("un fichier du même nom existe dans la cible");
    case TransferError::FolderInTheWay:
        return QStringLiteral("un dossier du même nom existe dans la cible");
    case TransferError::SocketNotCopied:
        return QStringLiteral("une prise (socket) ne se copie pas");
    case TransferError::PlacedByThisPaste:
        return QStringLiteral("un autre élément de ce collage porte déjà ce nom dans la cible (noms qui ne diffèrent que par la casse ?) : la source est gardée");
    case TransferError::SourceChanged:
        return QStringLiteral("la source a changé pendant sa copie : elle est gardée");
    case TransferError::FolderOfThisPaste:
        return QStringLiteral("ce dossier est une copie faite par ce collage : il n'est pas recopié dans lui-même");
    default:
        return errorText(error);
    }
}

TTransferEngine::TTransferEngine(const std::atomic<bool> &cancel, ProgressFn progress,
                                 std::chrono::milliseconds reportInterval)
    : m_cancel(cancel), m_progress(std::move(progress)), m_reportInterval(reportInterval)
{
}

TTransferEngine::~TTransferEngine() = default;

TransferResult::Refusal TTransferEngine::checkPaste(const QList<QByteArray> &sources,
                                                    const QByteArray &targetFolder,
                                                    QByteArray *item, TransferOperation operation)
{
    const QByteArray resolved = canonicalPath(targetFolder);
    NodeStat targetSt;
    if (resolved.isEmpty() || !statFollow(resolved, targetSt))
        return TransferResult::Refusal::None;   // the paste itself reports the missing target
    // A source that cannot be stat'ed is skipped here, because paste records it as a failure
    // later. 'item' is set before each check, so it names the source that meets a refusal, and it
    // is cleared at the end when there is none.
    for (const QByteArray &source : sources) {
        NodeStat st, parentSt;
        const SplitPath split = splitPath(source);
        if (!statPath(source, st))
            continue;
        if (item)
            *item = source;
        // An empty name means the source is the root.
        if (split.name.isEmpty())
            return TransferResult::Refusal::IntoOwnSubfolder;   // the root holds every folder
        // Example: moving /a/x into /a puts x onto itself and is refused. Copying it there passes
        // and becomes a duplicate.
        if (operation != TransferOperation::Copy && statFollow(split.parent, parentSt)
            && parentSt.sameNode(targetSt))
            return TransferResult::Refusal::OntoItself;
        if (!st.isFolder())
            continue;
        // Walk up from the target: meeting the source folder means the target is inside it.
        for (QByteArray up = resolved;; up = splitPath(up).parent) {
            NodeStat upSt;
            if (statFollow(up, upSt) && upSt.sameNode(st))
                return TransferResult::Refusal::IntoOwnSubfolder;
            if (up == "/" || up.isEmpty() || up == ".")
                break;
        }
    }
    if (item)
        item->clear();
    return TransferResult::Refusal::None;
}

TransferResult TTransferEngine::paste(TransferOperation operation,
                                      const QList<QByteArray> &sources,
                                      const QByteArray &targetFolder)
{
    Run run(m_cancel, m_progress, m_reportInterval);
    QByteArray refused;
    run.result.refusal = checkPaste(sources, targetFolder, &refused, operation);
    if (run.result.refusal != TransferResult::Refusal::None) {
        run.result.refusedItem = QFile::decodeName(refused);
        return run.result;
    }
    NodeStat targetSt;
    // The target is opened only for its identity and mount id and is closed again. openTarget
    // reopens it for each item.
    Fd target(openDir(targetFolder));
    if (!target.isValid() || !statOf(target.get(), targetSt)) {
        run.fail(targetFolder, errno);
        return run.result;
    }
    const bool move = operation == TransferOperation::Move;
    run.setTarget(targetSt);
    const std::uint64_t targetMount = mountIdOf(target.get());
    target.reset();

    struct Item
    {
        QByteArray path;
        SplitPath split;
        NodeStat st;
        bool duplicate = false;   // a copy into the folder of its original
    };
    std::vector<Item> items;
    for (const QByteArray &source : sources) {
        Item item{source, splitPath(source), {}};
        // A source that cannot be reached is recorded with errno and skipped, and the other items
        // go on.
        if (!statPath(source, item.st) || !run.openSource(item.split.parent)) {
            run.fail(source, errno);
            continue;
        }
        // Only a copy whose parent folder is the target itself becomes a duplicate.
        item.duplicate = !move && run.sourceIsTarget();
        // What a rename will move at once needs no counting; a copy is weighed first so that
        // the window can tell the time left. Weighing also meets every folder of the item: the
        // target among them is the target inside the item, shown elsewhere by a bind mount.
        if (move && targetMount != 0 && mountIdOf(run.srcFd()) == targetMount) {
            run.countOne();
        } else if (!run.count(item.split.name, item.st, source)) {
            run.result = TransferResult();
            run.result.refusal = TransferResult::Refusal::IntoOwnSubfolder;
            run.result.refusedItem = QFile::decodeName(source);
            return run.result;
        }
        items.push_back(std::move(item));
        // A cancel during the weighing returns before any item is placed.
        if (run.cancelled())
            return run.result;
    }

    for (const Item &item : items) {
        if (run.cancelled())
            break;
        // The source parent and the target are reopened for every item, because each item may have
        // a different parent.
        if (!run.openSource(item.split.parent) || !run.openTarget(targetFolder)) {
            run.fail(item.path, errno);
            continue;
        }
        Run::Pending pending(run, item.split.parent);
        if (item.duplicate) {
            // The duplicate name is tested against the target's entries and limited to the
            // volume's name length. An empty answer means no free name was found, and it is
            // reported as EEXIST.
            const QByteArray asName = freeDuplicateName(
                item.split.name, item.st.isFolder(), m_duplicateWord,
                [&run](const QByteArray &name) {
                    NodeStat taken;
                    return statAt(run.dstFd(), name.constData(), taken);
                },
                int(filesystemFacts(run.dstFd()).nameMax));
            if (asName.isEmpty())
                run.fail(item.path, EEXIST);
            else   // placed only while the name is still free: nothing is replaced
                run.copyEntry(item.split.name, item.st, nullptr, item.path, false, pending, asName);
            continue;
        }
        NodeStat existing;
        // The entry of the same name, if any, is passed on so that moveEntry or copyEntry can
        // replace, merge or report the clash.
        const bool exists = statAt(run.dstFd(), item.split.name.constData(), existing);
        if (move)
            run.moveEntry(item.split.name, item.st, exists ? &existing : nullptr, item.path, pending);
        else
            run.copyEntry(item.split.name, item.st, exists ? &existing : nullptr, item.path, false, pending);
    }
    run.report(true);
    return run.result;
}

TransferResult TTransferEngine::trash(const QList<QByteArray> &items, const TrashFn &trash)
{
    Run run(m_cancel, m_progress, m_reportInterval);
    // Items sent to the trash are not weighed, so the total is simply the number of paths.
    for (int i = 0; i < items.size(); ++i)
        run.countOne();
    for (const QByteArray &item : items) {
        if (run.cancelled())
            break;
        run.setCurrent(item);
        // An empty text means success. Any other text is the reason from the callback, recorded
        // with code 0 because it is no errno.
        const QString reason = trash(item);
        if (reason.isEmpty())
            run.itemDone();
        else
            run.result.errors.append({QFile::decodeName(item), reason, 0});
    }
    run.report(true);
    return run.result;
}

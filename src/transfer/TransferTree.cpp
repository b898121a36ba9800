#include "TransferRun.h"

// The walk of a paste: counting before the run, entering and leaving folders in both chains,
// copying and moving entries and merging folders.

bool TTransferEngine::Run::openTarget(const QByteArray &folder)
{
    if (!m_dst.openRoot(kWorkingFolder, folder, true))
        return false;
    if (!m_dst.current().sameNode(m_target)) {
        errno = ESTALE;
        return false;
    }
    return true;
}

bool TTransferEngine::Run::count(const QByteArray &name, const NodeStat &st, const QByteArray &path)
{
    ++m_progress.itemsTotal;
    if (st.isFile())
        m_progress.bytesTotal += st.size;
    if (!st.isFolder() || cancelled())
        return true;
    if (st.sameNode(m_target))
        return false;
    setCurrent(path);
    std::vector<QByteArray> names;
    int error = 0;
    if (!m_src.enter(name))
        return true;   // the copy meets the same error and reports it
    bool inside = false;
    if (readNames(m_src.fd(), names, &error)) {
        for (const QByteArray &child : names) {
            NodeStat cst;
            if (statAt(m_src.fd(), child.constData(), cst) && !count(child, cst, joinPath(path, child))) {
                inside = true;
                break;
            }
        }
    }
    m_src.leave();
    return !inside;
}

bool TTransferEngine::Run::enterBoth(const QByteArray &name, const QByteArray &path)
{
    if (!m_src.enter(name)) {
        fail(path, errno);
        return false;
    }
    if (!m_dst.enter(name)) {
        fail(path, errno);
        m_src.leave();
        return false;
    }
    return true;
}

bool TTransferEngine::Run::leaveBoth(const QByteArray &path)
{
    const bool src = m_src.leave();
    const bool dst = m_dst.leave();
    if (src && dst)
        return true;
    fail(path, ESTALE);
    return false;
}

bool TTransferEngine::Run::mayPlace(const NodeStat &st, const NodeStat *existing,
                                    const QByteArray &path)
{
    if (cancelled())
        return false;
    if (placedHere(existing)) {
        fail(path, TransferError::PlacedByThisPaste);
        return false;
    }
    if (existing && existing->isFolder() != st.isFolder()) {
        fail(path, st.isFolder() ? TransferError::FileInTheWay : TransferError::FolderInTheWay);
        return false;
    }
    setCurrent(path);
    return true;
}

bool TTransferEngine::Run::copyEntry(const QByteArray &name, const NodeStat &st,
                                     const NodeStat *existing, const QByteArray &path, bool move,
                                     Pending &pending, const QByteArray &asName)
{
    if (!mayPlace(st, existing, path))
        return false;
    const QByteArray &dstName = asName.isEmpty() ? name : asName;
    if (st.isFolder()) {
        if (!copyFolder(name, dstName, st, existing != nullptr, path, move))
            return false;
        if (move && !removeFolderAt(srcFd(), name.constData())) {
            fail(path, errno);
            return false;
        }
        return true;
    }
    const bool ok = st.isFile()
        ? copyFile(srcFd(), name, st, dstFd(), dstName, existing, path)
        : copyOther(srcFd(), name, st, dstFd(), dstName, existing, path);
    if (ok && move)
        pending.add(name, st);
    return ok;
}

bool TTransferEngine::Run::moveEntry(const QByteArray &name, const NodeStat &st,
                                     const NodeStat *existing, const QByteArray &path,
                                     Pending &pending)
{
    if (!mayPlace(st, existing, path))
        return false;
    // Only what the paste means to replace may be replaced: a name that was free when looked
    // up is taken only while it still is.
    const bool renamed = existing ? renameAt(srcFd(), name.constData(), dstFd(), name.constData())
                                  : renameNoReplace(srcFd(), name.constData(), dstFd(), name.constData());
    if (renamed) {
        remember(dstFd(), name);
        itemDone();
        if (st.isFile())
            m_progress.bytesDone += st.size;
        return true;
    }
    const int error = errno;
    if (error == EXDEV)
        return copyEntry(name, st, existing, path, true, pending);
    if (st.isFolder() && existing && (error == ENOTEMPTY || error == EEXIST))
        return mergeMove(name, path);
    NodeStat now;
    if (error == EEXIST && statAt(dstFd(), name.constData(), now) && placedHere(&now)) {
        fail(path, TransferError::PlacedByThisPaste);
        return false;
    }
    fail(path, error);
    return false;
}

// Moves the content of a folder into the folder of the same name in the target, item by
// item, then removes the emptied source folder.
bool TTransferEngine::Run::mergeMove(const QByteArray &name, const QByteArray &path)
{
    if (!enterBoth(name, path))
        return false;
    std::vector<QByteArray> names;
    int error = 0;
    bool ok = readNames(srcFd(), names, &error);
    if (!ok) {
        fail(path, error);
    } else {
        Pending pending(*this, path);
        const bool outerIsNew = std::exchange(m_inNewFolder, false);
        ok = forEachChild(names, path, true,
                          [&](const QByteArray &child, const NodeStat &cst, const NodeStat *existing,
                              const QByteArray &sub) { return moveEntry(child, cst, existing, sub, pending); });
        m_inNewFolder = outerIsNew;
        ok = pending.flush() && ok;
    }
    ok = leaveBoth(path) && ok;
    if (!ok || cancelled())
        return false;
    if (!removeFolderAt(srcFd(), name.constData())) {
        fail(path, errno);
        return false;
    }
    itemDone();
    return true;
}

int TTransferEngine::Run::enterForCopy(const QByteArray &name, const QByteArray &dstName, bool exists,
                                      std::vector<QByteArray> &names)
{
    if (!m_src.enter(name))
        return errno;
    // A folder this paste made, met again in the source, is the copy itself (the target is
    // shown inside the source, by a bind mount made before or during the paste): copying it
    // would feed the copy with its own output without end.
    int error = 0;
    if (m_placed.containsNode(m_src.current()))
        error = TransferError::FolderOfThisPaste;
    else if (readNames(srcFd(), names, &error))
        error = enterTargetFolder(dstName, exists);
    if (error != 0)
        m_src.leave();
    return error;
}

int TTransferEngine::Run::enterTargetFolder(const QByteArray &name, bool exists)
{
    // A new folder stays private to us while it fills; its own mode comes at the end.
    if (!exists && !makePrivateFolderAt(dstFd(), name.constData())) {
        const int error = errno;
        NodeStat now;
        return error == EEXIST && statAt(dstFd(), name.constData(), now) && placedHere(&now)
            ? int(TransferError::PlacedByThisPaste) : error;
    }
    return m_dst.enter(name) ? 0 : errno;
}

bool TTransferEngine::Run::copyFolder(const QByteArray &name, const QByteArray &dstName, const NodeStat &st,
                                      bool exists, const QByteArray &path, bool move)
{
    std::vector<QByteArray> names;
    if (const int error = enterForCopy(name, dstName, exists, names); error != 0) {
        fail(path, error);
        return false;
    }
    if (!exists)
        m_placed.add(m_dst.current());
    bool ok = true;
    {
        Pending pending(*this, path);
        // A folder we just made holds only what we put there: a name met again in it (two
        // source names one in a volume that folds case) is seen when it is placed.
        const bool outerIsNew = std::exchange(m_inNewFolder, !exists);
        ok = forEachChild(names, path, exists,
                          [&](const QByteArray &child, const NodeStat &cst, const NodeStat *existing,
                              const QByteArray &sub) { return copyEntry(child, cst, existing, sub, move, pending); });
        m_inNewFolder = outerIsNew;
        if (move)
            ok = pending.flush() && ok;
    }
    if (!exists && !chainsLost()) {
        if (const int error = copyAttributes(dstFd(), st); error != 0)
            warnAttributes(path, error);
        NodeStat made;
        if (statOf(dstFd(), made))   // its look now, for a case variant met later
            m_placed.add(made);
    }
    ok = leaveBoth(path) && ok;
    if (!ok || cancelled())
        return false;
    itemDone();
    return true;
}

bool TTransferEngine::Run::forEachChild(const std::vector<QByteArray> &names, const QByteArray &path,
                                        bool lookInTarget, const EachChild &each)
{
    bool ok = true;
    for (const QByteArray &child : names) {
        const QByteArray sub = joinPath(path, child);
        NodeStat st, existing;
        if (!statAt(srcFd(), child.constData(), st)) {
            fail(sub, errno);
            ok = false;
            continue;
        }
        const bool exists = lookInTarget && statAt(dstFd(), child.constData(), existing);
        if (!each(child, st, exists ? &existing : nullptr, sub))
            ok = false;
        if (cancelled() || chainsLost())
            return false;
    }
    return ok;
}

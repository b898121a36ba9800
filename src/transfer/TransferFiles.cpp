/*
 * Copies one regular file, link, pipe or device node of a paste into the target folder under a
 * temporary part name, then renames it into place. For a file, copyFile opens the source and a
 * part file, copyData streams blocks while watching the cancel flag, and the attributes are copied
 * and the close is checked before place() renames. place() overwrites a name only when an item was
 * expected there, and tells a clash with this paste's own items apart from other errors. Any
 * failure removes the part file, and a success is recorded by remember() so later items recognise
 * it.
 */
#include "TransferRun.h"

// One file, link or special node of a paste: written under a temporary name in the target
// folder and put in place only when complete.

QByteArray TTransferEngine::Run::partName()
{
    // The prefix is built once per run with the process id in hex, and the counter is hex too: pid
    // 4660 gives ".rv-1234-1.part" first and ".rv-1234-a.part" on the tenth call.
    if (m_partPrefix.isEmpty())
        m_partPrefix = QByteArrayLiteral(".rv-") + QByteArray::number(processId(), 16) + '-';
    return m_partPrefix + QByteArray::number(++m_partCounter, 16) + QByteArrayLiteral(".part");
}

// Creates a temporary file in the folder where it will be placed.
int TTransferEngine::Run::openPartFile(int dstDir, QByteArray *name)
{
    // Only EEXIST (a leftover with that name) moves on to the next name, at most 100 times. Any
    // other failure returns at once with errno kept for the caller's fail().
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = partName();
        const int fd = createFileAt(dstDir, name->constData());
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int TTransferEngine::Run::place(int dstDir, const QByteArray &partName, const QByteArray &name,
                                const NodeStat *existing)
{
    // A non-null existing lets renameAt overwrite, while null uses renameNoReplace, so a name
    // taken since it was looked up is never overwritten.
    if (existing ? renameAt(dstDir, partName.constData(), dstDir, name.constData())
                 : renameNoReplace(dstDir, partName.constData(), dstDir, name.constData()))
        return 0;
    // errno is saved before statAt can change it.
    const int error = errno;
    NodeStat now;
    // In a folder this paste made, every taken name is ours, so no stat is needed; elsewhere the
    // name is looked up in m_placed.
    if (error == EEXIST && (m_inNewFolder || (statAt(dstDir, name.constData(), now) && placedHere(&now))))
        return TransferError::PlacedByThisPaste;
    return error;
}

void TTransferEngine::Run::remember(int dstDir, const QByteArray &name)
{
    NodeStat placed;
    if (!m_inNewFolder && statAt(dstDir, name.constData(), placed))
        m_placed.add(placed);
}

bool TTransferEngine::Run::copyFile(int srcDir, const QByteArray &name, const NodeStat &st,
                                    int dstDir, const QByteArray &dstName, const NodeStat *existing,
                                    const QByteArray &path)
{
    Fd in(openFileForCopy(srcDir, name.constData()));
    if (!in.isValid()) {
        fail(path, errno);
        return false;
    }
    QByteArray writeName;
    Fd out(openPartFile(dstDir, &writeName));
    if (!out.isValid()) {
        fail(path, errno);
        return false;
    }
    // Attributes are copied only after all the data arrived, and a failure there is a warning, not
    // a failed item.
    int error = copyData(in.get(), out.get(), st);
    if (error == 0) {
        if (const int attributes = copyAttributes(out.get(), st); attributes != 0)
            warnAttributes(path, attributes);
    }
    // Some filesystems (NFS) report a failed write only when the file is closed.
    if (const int closeError = closeChecked(out.release()); error == 0)
        error = closeError;
    if (error == 0)
        error = place(dstDir, writeName, dstName, existing);
    if (error != 0) {
        // The part file is removed on every failure. A cancel is not reported per item, since
        // cancelled() already marked the result.
        removeFileAt(dstDir, writeName.constData());
        if (error != ECANCELED)
            fail(path, error);
        return false;
    }
    remember(dstDir, dstName);
    itemDone();
    return true;
}

// Copies the content block by block. Returns 0, an errno value, or ECANCELED when the cancel
// flag was seen between blocks.
int TTransferEngine::Run::copyData(int in, int out, const NodeStat &st)
{
    m_copier.start(st);
    for (;;) {
        // The flag is checked before each block, so a cancel costs at most one more block.
        if (cancelled())
            return ECANCELED;
        // A negative return is an error in errno, zero ends the file, and a positive value is the
        // bytes written. report() throttles itself.
        const qint64 n = m_copier.next(in, out, kBlockSize);
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        result.bytes += n;
        m_progress.bytesDone += n;
        report();
    }
}

// Links, pipes and device nodes: made anew under a temporary name, then placed.
bool TTransferEngine::Run::copyOther(int srcDir, const QByteArray &name, const NodeStat &st,
                                     int dstDir, const QByteArray &dstName, const NodeStat *existing,
                                     const QByteArray &path)
{
    QByteArray target;
    if (st.isLink()) {
        // st.size, the length of the link's target, bounds the read.
        if (!readLinkAt(srcDir, name.constData(), st.size, target)) {
            fail(path, errno);
            return false;
        }
    } else if (st.isSocket()) {
        fail(path, TransferError::SocketNotCopied);
        return false;
    }
    QByteArray writeName;
    bool made = false;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
        writeName = partName();
        made = st.isLink() ? makeLinkAt(target, dstDir, writeName.constData())
                           : makeNodeAt(dstDir, writeName.constData(), st);
        // A retry happens only on EEXIST, as in openPartFile.
        if (!made && errno != EEXIST)
            break;
    }
    if (!made) {
        fail(path, errno);
        return false;
    }
    if (const int attributes = copyAttributesAt(dstDir, writeName.constData(), st); attributes != 0)
        warnAttributes(path, attributes);
    if (const int error = place(dstDir, writeName, dstName, existing); error != 0) {
        removeFileAt(dstDir, writeName.constData());
        fail(path, error);
        return false;
    }
    remember(dstDir, dstName);
    itemDone();
    return true;
}

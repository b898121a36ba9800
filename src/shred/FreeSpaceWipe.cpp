// TShredder's free-space wipe: fill the volume with filler files in a work folder, overwrite
// each with the method's passes, then remove the files and the folder.
//
// What keeps a wipe from harming the volume:
// - one wipe per volume at a time: an exclusive lock on the volume's root folder (or on the
//   folder that holds the work folder), which the system drops when the process dies;
// - the fill stops on a full volume, on any other write error (with its reason) and on a
//   round that fills nothing, so it always ends;
// - the work folder keeps its recognisable name until its fillers are gone, so a wipe killed
//   at any point leaves a folder that the next wipe finds and removes before it starts.
#include "Shredder.h"

#include "DirReader.h"
#include "RepeatedWrite.h"
#include "SubstituteParams.h"
#include "Volumes.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pf = rv::platform;

namespace {

// The smallest filler file of the smart size: the last file of a small volume is not tiny.
constexpr qint64 kSmallestSmartFiller = 5 * 1024 * 1024;

bool isWipeFolderName(const QByteArray &name)
{
    static const QRegularExpression re(QStringLiteral("^~STUfree\\d{1,4}\\.tmp$"));
    return re.match(QString::fromLatin1(name)).hasMatch();
}

bool isFillerName(const QByteArray &name)
{
    static const QRegularExpression re(QStringLiteral("^~STUtmp\\.\\d+$"));
    return re.match(QString::fromLatin1(name)).hasMatch();
}

} // namespace

bool TShredder::removeWorkFolder(const pf::Fd &place, const QByteArray &placePath,
                                 const QByteArray &name)
{
    // The fillers go first, by their own names: they hold nothing but our own data, and the
    // folder must stay recognisable until nothing of the fill is left in it.
    const QByteArray path = pf::joinPath(placePath, name);
    {
        const pf::Fd work(pf::openDirAt(place.get(), name.constData()));
        QList<pf::FolderEntry> entries;
        if (!work.isValid() || !pf::listFolder(work, entries)) {
            addFailure(path, ShredFailure::NotRemoved, pf::errorText());
            return false;
        }
        for (const pf::FolderEntry &e : std::as_const(entries)) {
            if (isFillerName(e.name) && !pf::removeFileAt(work.get(), e.name.constData())) {
                addFailure(pf::joinPath(path, e.name), ShredFailure::NotRemoved, pf::errorText());
                return false;
            }
        }
    }
    return renameAndRemoveAt(place.get(), placePath, name, false);
}

void TShredder::removeLeftoverWipeFolders(const pf::Fd &dir, const QByteArray &dirPath)
{
    // Only a folder that holds nothing but our filler files is ours to remove: a user's
    // folder that happens to carry the name is left alone.
    QList<pf::FolderEntry> entries;
    pf::listFolder(dir, entries);
    for (const pf::FolderEntry &e : std::as_const(entries)) {
        if (e.type != pf::NodeKind::Folder || !isWipeFolderName(e.name))
            continue;
        const pf::Fd folder(pf::openDirAt(dir.get(), e.name.constData()));
        QList<pf::FolderEntry> fillers;
        if (!folder.isValid() || !pf::listFolder(folder, fillers))
            continue;
        bool onlyFillers = true;
        for (const pf::FolderEntry &f : std::as_const(fillers))
            onlyFillers = onlyFillers && f.type == pf::NodeKind::File && isFillerName(f.name);
        if (onlyFillers)
            removeWorkFolder(dir, dirPath, e.name);
    }
}

TShredder::FillerState TShredder::createFillerFile(const pf::Fd &dir, const QByteArray &name,
                                                   qint64 size, const char *zeros,
                                                   qint64 blockSize)
{
    FillerState state;
    bool direct = m_directIO;
    const pf::Fd fd = pf::createExclusive(dir.get(), name, &direct);
    if (!fd.isValid()) {
        state.full = pf::lastError() == ENOSPC;
        state.outcome = soFailed;
        m_writeError = pf::errorText();
        return state;
    }
    ++m_fillerFiles;
    while (state.written < size) {
        // Through the page cache (the last blocks of the volume), one block at a time: a
        // large write stops at the first block the volume refuses, one block later more fits.
        const qint64 chunk = qMin(blockSize * (direct ? m_blocksPerWrite : 1), size - state.written);
        const qint64 n = pf::writeRepeatedAt(fd, zeros, blockSize, chunk, state.written);
        if (n > 0) {
            state.written += n;
            m_bytesWritten += n;
        }
        if (n < chunk) {
            const int error = pf::lastError();
            if (direct && (error == EINVAL || error == ENOSPC)) {
                // An unaligned tail, or the last blocks of a nearly full volume that a direct
                // write cannot take (a large one may stop part way): the rest goes through
                // the page cache.
                direct = false;
                pf::clearDirect(fd);
                continue;
            }
            state.full = error == ENOSPC;
            if (!state.full) {
                state.outcome = soFailed;
                m_writeError = pf::errorText(error);
                return state;
            }
            break;
        }
        if (isCancelled()) {
            state.outcome = soUserCancel;
            return state;
        }
    }
    if (!pf::syncData(fd) && pf::lastError() != ENOSPC) {
        state.outcome = soFailed;
        m_writeError = pf::errorText();
    }
    return state;
}

TShredOutcome TShredder::fillFreeSpace(const pf::Fd &work, const QByteArray &workPath,
                                       ShredProgress &progress, bool silent)
{
    // The aim is the filesystem's own free figure, the blocks kept for the administrator
    // included: they hold deleted data like the rest, and whoever may write them (root, as
    // a rule) fills them. For anyone else the filling ends where the volume refuses more.
    const pf::FsFacts start = pf::filesystemFacts(work);
    const auto room = [&work] { return pf::filesystemFacts(work).free; };
    qint64 freeBytes = start.free;
    const qint64 startFree = freeBytes;
    progress.maximum = qMax<qint64>(0, startFree);
    progress.newFile = true;
    if (!silent)
        report(progress);
    progress.newFile = false;

    const qint64 fileSize = IntFreeSpcSmartFileSize
                                ? qMin<qint64>(IntFreeSpcFileSize, qMax<qint64>(kSmallestSmartFiller, freeBytes / 10))
                                : qint64(IntFreeSpcFileSize);
    const qint64 blockSize = qMax(1, IntFreeSpcFileCreationBlkSize);
    const qint64 bufferSize = pf::roundUpForDirectIo(blockSize);
    std::unique_ptr<char, void (*)(void *)> zeros(
        static_cast<char *>(std::aligned_alloc(size_t(pf::kDirectIoAlignment), size_t(bufferSize))), std::free);
    std::memset(zeros.get(), 0, size_t(bufferSize));

    qint64 filled = 0;
    for (int counter = 1;; ++counter) {
        // The last filler takes what is left; every filler stops where the volume is full.
        const bool last = freeBytes <= fileSize;
        const QByteArray name = "~STUtmp." + QByteArray::number(counter);
        const FillerState filler = createFillerFile(work, name, last ? freeBytes : fileSize,
                                                    zeros.get(), blockSize);
        if (filler.outcome == soFailed && filler.full && counter > 1)
            break;   // not even a new file fits after the others: the volume is full
        TShredOutcome outcome = filler.outcome;
        if (outcome == soDone)
            outcome = overwriteAt(work.get(), workPath, name, true, true);
        if (outcome != soDone)
            return outcome;
        filled += filler.written;
        freeBytes = room();
        progress.position = startFree - freeBytes;
        if (!silent)
            report(progress);
        if (isCancelled())
            return soUserCancel;
        // Done where the volume said it was full or a round filled nothing. The free figure
        // alone cannot say so: other programs change it, and a filesystem that stores zeros
        // in no space never lowers it; past twice the space there was, the fill is over.
        if (last || filler.full || filler.written == 0 || filled > 2 * startFree + fileSize)
            break;
    }
    // Who could not write the administrator's part ends with all of it still free.
    const pf::FsFacts end = pf::filesystemFacts(work);
    const qint64 reserved = start.free - qMax<qint64>(0, start.available);
    m_freeLeft = end.free;
    m_reservedLeft = reserved > 0 && end.free >= reserved ? end.free : 0;
    return soDone;
}

TShredOutcome TShredder::wipeFailed(const QString &where, ShredFailure::Kind kind,
                                    const QString &detail)
{
    addFailure(QFile::encodeName(where), kind, detail);
    FLastIntShredResult = soFailed;
    return soFailed;
}

bool TShredder::chooseWipePlace(const QString &path, const pf::Fd &root, const QByteArray &rootPath,
                                pf::Fd &place, QByteArray &placePath)
{
    // The work folder goes at the volume's root; when that is not writable for this user,
    // into the chosen folder if it lies on the same volume.
    if (root.isValid() && pf::canWriteFolder(root.get())) {
        place = pf::Fd(pf::openDirAt(pf::kWorkingFolder, rootPath.constData()));
        placePath = rootPath;
        return place.isValid();
    }
    QByteArray chosen = QFile::encodeName(path);
    pf::Fd folder(pf::openDirAt(pf::kWorkingFolder, chosen.constData()));
    if (!folder.isValid()) {   // a file was chosen: its folder
        chosen = QFile::encodeName(QString(path).section(QLatin1Char('/'), 0, -2));
        const QByteArray parent = chosen.isEmpty() ? QByteArray("/") : chosen;
        folder = pf::Fd(pf::openDirAt(pf::kWorkingFolder, parent.constData()));
    }
    pf::NodeStat folderStat, rootStat;
    if (!folder.isValid() || !pf::canWriteFolder(folder.get()))
        return false;
    if (root.isValid() && pf::statOf(folder.get(), folderStat) && pf::statOf(root.get(), rootStat)
        && folderStat.device == rootStat.device) {
        place = std::move(folder);
        placePath = chosen;
        return true;
    }
    errno = EXDEV;
    return false;
}

TShredOutcome TShredder::OverwriteDriveFreeSpace(const QString &path, bool silent)
{
    m_wipeFolder.clear();
    m_freeLeft = -1;
    m_reservedLeft = 0;
    const pf::Volume volume = pf::volumeOf(path);
    if (volume.mountPoint.isEmpty())
        return wipeFailed(path, ShredFailure::WipeNoVolume, QString());
    const QByteArray rootPath = QFile::encodeName(volume.mountPoint);
    const pf::Fd root(pf::openDirAt(pf::kWorkingFolder, rootPath.constData()));
    pf::Fd place;
    QByteArray placePath;
    if (!chooseWipePlace(path, root, rootPath, place, placePath))
        return wipeFailed(volume.mountPoint, ShredFailure::WipeNoPlace, pf::errorText());
    // Held until this function returns (the descriptor closes): a second wipe would take the
    // first one's work folder for a leftover and remove it under its feet.
    if (!pf::tryLockExclusive(root.isValid() ? root : place) && pf::lastError() == EWOULDBLOCK)
        return wipeFailed(volume.mountPoint, ShredFailure::WipeBusy, QString());
    removeLeftoverWipeFolders(place, placePath);

    QByteArray workName;
    pf::Fd work;
    for (int attempt = 0; attempt < 20 && !work.isValid(); ++attempt) {
        const QByteArray name = "~STUfree" + QByteArray::number(m_random.draw(10000)) + ".tmp";
        if (pf::makePrivateFolderAt(place.get(), name.constData())) {
            workName = name;
            work = pf::Fd(pf::openDirAt(place.get(), name.constData()));
        } else if (pf::lastError() != EEXIST) {
            break;
        }
    }
    if (!work.isValid()) {
        const QString reason = pf::errorText();
        if (!workName.isEmpty())
            removeWorkFolder(place, placePath, workName);
        return wipeFailed(volume.mountPoint, ShredFailure::WipeNoPlace, reason);
    }
    const QByteArray workPath = pf::joinPath(placePath, workName);
    m_wipeFolder = QFile::decodeName(workPath);

    ShredProgress progress;
    progress.caption = SubstituteParams(QStringLiteral("Destruction espace libre sur le disque %1:"),
                                        {volume.mountPoint});
    progress.target = volume.mountPoint;
    TShredOutcome outcome = fillFreeSpace(work, workPath, progress, silent);
    if (outcome == soFailed)
        addFailure(rootPath, ShredFailure::WipeWrite, m_writeError);
    else if (outcome == soDone && isCancelled())
        outcome = soUserCancel;

    // Everything goes, whatever happened above; fillers left behind keep the volume full.
    work.reset();
    if (!removeWorkFolder(place, placePath, workName))
        outcome = soFailed;
    FLastIntShredResult = outcome;
    return outcome;
}

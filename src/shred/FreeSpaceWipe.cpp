// TShredder's free-space wipe: fill the volume with filler files in a work folder, overwrite
// each with the method's passes, then remove the folder with everything in it.
#include "Shredder.h"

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

const qint64 kAlign = 4096;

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
            renameAndRemoveAt(dir, dirPath, e.name);
    }
}

TShredOutcome TShredder::createFillerFile(const pf::Fd &dir, const QByteArray &name, qint64 size,
                                          const char *zeros, qint64 blockSize)
{
    bool direct = m_directIO;
    const pf::Fd fd = pf::createExclusive(dir, name, &direct);
    if (!fd.isValid())
        return soFailed;
    ++m_fillerFiles;
    qint64 written = 0;
    while (written < size) {
        const qint64 chunk = qMin(blockSize, size - written);
        qint64 n = pf::writeAt(fd, zeros, chunk, written);
        if (n < 0 && direct && (pf::lastError() == EINVAL || pf::lastError() == ENOSPC)) {
            // An unaligned tail, or the last blocks of a nearly full volume that a direct
            // write of a whole block cannot take: go on through the page cache.
            direct = false;
            pf::clearDirect(fd);
            n = pf::writeAt(fd, zeros, chunk, written);
        }
        if (n <= 0)
            break;   // the volume is full: the file is as large as it can get
        written += n;
        m_bytesWritten += n;
        if (isCancelled())
            return soUserCancel;
        if (n < chunk)
            break;
    }
    pf::syncData(fd);
    return soDone;
}

TShredOutcome TShredder::OverwriteDriveFreeSpace(const QString &path, bool silent)
{
    m_wipeFolder.clear();
    const pf::Volume volume = pf::volumeOf(path);
    if (volume.mountPoint.isEmpty()) {
        FLastIntShredResult = soFailed;
        return soFailed;
    }
    const QByteArray rootPath = QFile::encodeName(volume.mountPoint);
    const pf::Fd root(pf::openDirAt(pf::kWorkingFolder, rootPath.constData()));

    // The work folder goes at the volume's root; when that is not writable for this user,
    // into the chosen folder if it lies on the same volume.
    pf::Fd place;
    QByteArray placePath;
    if (root.isValid() && pf::canWriteFolder(root)) {
        place = pf::Fd(pf::openDirAt(pf::kWorkingFolder, rootPath.constData()));
        placePath = rootPath;
    } else {
        QByteArray chosen = QFile::encodeName(path);
        pf::Fd folder(pf::openDirAt(pf::kWorkingFolder, chosen.constData()));
        if (!folder.isValid()) {   // a file was chosen: its folder
            chosen = QFile::encodeName(QString(path).section(QLatin1Char('/'), 0, -2));
            const QByteArray parent = chosen.isEmpty() ? QByteArray("/") : chosen;
            folder = pf::Fd(pf::openDirAt(pf::kWorkingFolder, parent.constData()));
        }
        pf::NodeStat folderStat, rootStat;
        if (folder.isValid() && pf::canWriteFolder(folder) && root.isValid()
            && pf::statOf(folder.get(), folderStat) && pf::statOf(root.get(), rootStat)
            && folderStat.device == rootStat.device) {
            place = std::move(folder);
            placePath = chosen;
        }
    }

    QByteArray workName;
    pf::Fd work;
    if (place.isValid()) {
        removeLeftoverWipeFolders(place, placePath);
        for (int attempt = 0; attempt < 20 && !work.isValid(); ++attempt) {
            const QByteArray name = "~STUfree" + QByteArray::number(m_random.draw(10000)) + ".tmp";
            if (pf::makePrivateFolderAt(place.get(), name.constData())) {
                workName = name;
                work = pf::Fd(pf::openDirAt(place.get(), name.constData()));
            } else if (pf::lastError() != EEXIST) {
                break;
            }
        }
    }
    const QByteArray workPath = shredJoin(placePath, workName);
    if (!workName.isEmpty())
        m_wipeFolder = QFile::decodeName(workPath);

    qint64 freeBytes = work.isValid() ? pf::filesystemFacts(work).available : -1;
    const qint64 startFree = freeBytes;
    ShredProgress progress;
    progress.caption = SubstituteParams(QStringLiteral("Destruction espace libre sur le disque %1:"),
                                        {volume.mountPoint});
    progress.maximum = qMax<qint64>(0, startFree);
    progress.newFile = true;
    if (!silent)
        report(progress);
    progress.newFile = false;

    const qint64 fileSize = IntFreeSpcSmartFileSize
                                ? qMin<qint64>(IntFreeSpcFileSize, qMax<qint64>(5242880, freeBytes / 10))
                                : qint64(IntFreeSpcFileSize);
    const qint64 blockSize = qMax(1, IntFreeSpcFileCreationBlkSize);
    const qint64 bufferSize = (blockSize + kAlign - 1) / kAlign * kAlign;
    std::unique_ptr<char, void (*)(void *)> zeros(
        static_cast<char *>(std::aligned_alloc(size_t(kAlign), size_t(bufferSize))), std::free);
    std::memset(zeros.get(), 0, size_t(bufferSize));

    bool failed = false;
    bool cancelled = false;
    int counter = 0;
    const auto fillAndOverwrite = [&](qint64 size) {
        const QByteArray name = "~STUtmp." + QByteArray::number(++counter);
        TShredOutcome r = size < 0 ? soFailed
                                   : createFillerFile(work, name, size, zeros.get(), blockSize);
        if (r == soDone)
            r = overwriteAt(work, workPath, name, true, true);
        failed = r == soFailed;
        cancelled = r == soUserCancel;
    };
    while (freeBytes > fileSize && !failed && !cancelled) {
        fillAndOverwrite(fileSize);
        freeBytes = pf::filesystemFacts(work).available;
        progress.position = startFree - freeBytes;
        if (!silent)
            report(progress);
        cancelled = cancelled || isCancelled();
    }
    if (!failed && !cancelled) {
        fillAndOverwrite(freeBytes);
        progress.position = startFree - pf::filesystemFacts(work).available;
        if (!silent)
            report(progress);
    }
    cancelled = cancelled || isCancelled();

    // Everything goes, whatever happened above.
    work.reset();
    if (!workName.isEmpty())
        renameAndRemoveAt(place, placePath, workName);

    const TShredOutcome outcome = failed ? soFailed : cancelled ? soUserCancel : soDone;
    FLastIntShredResult = outcome;
    return outcome;
}

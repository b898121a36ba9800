/*
 * Turns a pattern holding one "$" and a start number into a numbered rename plan, then carries it
 * out. parseRenamePattern checks the pattern and fills a RenamePattern, and renamedName builds
 * each new name from it. planRenames walks the paths in numbering order, marking invalid or taken
 * names, while PlannedFolders records what each earlier step frees and takes, so a later item may
 * reuse a name given up earlier. runRenames first stores the originals in a zip when asked and
 * stops at the first archive error, then renames step by step. renameArchivePath picks an archive
 * name that no item holds yet.
 */
#include "RenamePlan.h"

#include "FileStatus.h"
#include "OriginalsArchive.h"
#include "RenameItem.h"

#include <QFile>
#include <QSet>

#include <limits>

using namespace rv::platform;

namespace {

// The extension of a name ("" for none, else from its last "." on) in lower case. A name
// that is not UTF-8 has only its ASCII letters lowered, so that its other bytes survive.
QByteArray lowerExtension(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return {};
    const QByteArray extension = name.mid(dot);
    const QString text = QString::fromUtf8(extension);
    // The round trip tells whether the bytes are valid UTF-8: if decoding and re-encoding returns
    // the same bytes, full Unicode lowering applies ("photo.JPG" gives ".jpg"); otherwise
    // QByteArray::toLower is used.
    return text.toUtf8() == extension ? text.toLower().toUtf8() : extension.toLower();
}

// The folder and the name of a full path.
std::pair<QByteArray, QByteArray> splitPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    // "a/b/c.txt" gives "a/b" and "c.txt"; "/x" has its slash at 0, so its folder is "/" rather
    // than empty; a bare name gets the folder ".".
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

// The folders as they will be while a plan runs: names freed and taken by the renames before
// the one being planned, over what the disk holds now.
class PlannedFolders
{
public:
    // The plan wins over the disk: a name taken by an earlier step is taken even if lstat finds
    // nothing, and a name freed by an earlier step is free even though it is still on disk. Only
    // names the plan has not touched fall back to statPath.
    bool isTaken(const QByteArray &folder, const QByteArray &name) const
    {
        const QByteArray key = folder + '/' + name;
        if (m_taken.contains(key))
            return true;
        if (m_freed.contains(key))
            return false;
        NodeStat st;
        return statPath(key, st);
    }
    void rename(const QByteArray &folder, const QByteArray &from, const QByteArray &to)
    {
        const QByteArray oldKey = folder + '/' + from;
        const QByteArray newKey = folder + '/' + to;
        // Each key moves out of one set and into the other, so a name freed and then taken again
        // ends up in m_taken only; isTaken checks m_taken first in any case.
        m_taken.remove(oldKey);
        m_freed.insert(oldKey);
        m_freed.remove(newKey);
        m_taken.insert(newKey);
    }

private:
    QSet<QByteArray> m_taken;
    QSet<QByteArray> m_freed;
};

} // namespace

PatternFault parseRenamePattern(const QString &pattern, const QString &startNumber, RenamePattern &out)
{
    // Zero or several "$" fail here, before the start number is looked at.
    if (pattern.count(QLatin1Char('$')) != 1)
        return PatternFault::Dollar;
    if (startNumber.isEmpty())
        return PatternFault::EmptyNumber;
    // A sign, a space or any other non-digit is reported as EmptyNumber too.
    for (const QChar c : startNumber) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return PatternFault::EmptyNumber;
    }
    bool ok = false;
    const qint64 start = startNumber.toLongLong(&ok);
    // toLongLong fails on more digits than 64 bits hold, which is reported like a value past the
    // 32-bit limit: "2147483647" passes, "2147483648" does not.
    if (!ok || start > std::numeric_limits<qint32>::max())
        return PatternFault::NumberTooLarge;

    const qsizetype dollar = pattern.indexOf(QLatin1Char('$'));
    const QString lastPart = pattern.mid(pattern.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = lastPart.lastIndexOf(QLatin1Char('.'));
    out.prefix = pattern.left(dollar);
    out.suffix = pattern.mid(dollar + 1);
    out.keepExtension = dot >= 0 && lastPart.mid(dot) == QLatin1String(".*");
    out.start = start;
    // The width counts the digits as typed, leading zeros included: "007" numbers 7, 8, … as
    // "007", "008", and 1000 goes past the width and is written in full.
    out.width = int(startNumber.size());
    return PatternFault::None;
}

QByteArray renamedName(const RenamePattern &pattern, qint64 index, const QByteArray &oldName)
{
    // The numbers go on in 64 bits: a start near the 32-bit limit never wraps to negative.
    const QString number = QString::number(pattern.start + index).rightJustified(pattern.width, QLatin1Char('0'));
    QByteArray name = QFile::encodeName(pattern.prefix + number);
    name += pattern.keepExtension ? lowerExtension(oldName) : QFile::encodeName(pattern.suffix);
    // A pattern prefix "vacances/img_" gives "vacances/img_001.jpg", cut here to "img_001.jpg".
    return name.mid(name.lastIndexOf('/') + 1);
}

QList<RenameStep> planRenames(const RenamePattern &pattern, const QList<QByteArray> &paths)
{
    QList<RenameStep> steps;
    steps.reserve(paths.size());
    PlannedFolders folders;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        RenameStep step;
        std::tie(step.folder, step.oldName) = splitPath(paths.at(i));
        step.newName = renamedName(pattern, i, step.oldName);
        step.problem = invalidNameReason(step.newName);
        // An unchanged name is not checked, since its own entry on disk would mark it as taken. A
        // step with a problem does not reach folders.rename below, so its old name stays taken and
        // its new name is not reserved.
        if (step.problem.isEmpty() && step.newName != step.oldName
            && folders.isTaken(step.folder, step.newName))
            step.problem = QStringLiteral("un élément de ce nom existe déjà");
        if (step.problem.isEmpty())
            folders.rename(step.folder, step.oldName, step.newName);
        steps.append(step);
    }
    return steps;
}

RenameReport runRenames(const QByteArray &archivePath, const QList<QByteArray> &archiveItems,
                        const QList<RenameStep> &steps, const std::atomic<bool> &stop,
                        const RenameProgress &progress)
{
    RenameReport report;
    // With an empty path there is no archive. An archive error returns before any rename, with
    // renamed still 0.
    if (!archivePath.isEmpty()) {
        TOriginalsArchive archive(archivePath);
        for (qsizetype i = 0; i < archiveItems.size(); ++i) {
            if (progress)
                progress(RenamePhase::Archive, int(i + 1), int(archiveItems.size()));
            const QByteArray &item = archiveItems.at(i);
            report.archiveError = archive.addItem(item, splitPath(item).second);
            if (!report.archiveError.isEmpty())
                return report;
        }
    }
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // The flag is read only here, before each rename.
        if (stop.load()) {
            report.stopped = true;
            break;
        }
        if (progress)
            progress(RenamePhase::Rename, int(i + 1), int(steps.size()));
        const RenameStep &step = steps.at(i);
        // A failed rename adds its text to the failures, and the loop goes on with the next step.
        const QString error = renameItem(step.folder, step.oldName, step.newName);
        if (error.isEmpty())
            ++report.renamed;
        else
            report.failures.append(error);
    }
    return report;
}

QByteArray renameArchivePath(const QByteArray &folder, const QDateTime &when)
{
    QByteArray base = folder;
    if (!base.endsWith('/'))
        base += '/';
    base += "_Ravendole-Renommer_originaux_" + when.toString(QStringLiteral("-yyyyMMdd-HHmmss")).toLatin1();
    NodeStat st;
    QByteArray path = base + ".zip";
    // Each candidate is checked with statPath: when "base.zip" exists, "base-2.zip" is tried, then
    // "base-3.zip", until a name that nothing holds is found.
    for (int n = 2; statPath(path, st); ++n)
        path = base + '-' + QByteArray::number(n) + ".zip";
    return path;
}

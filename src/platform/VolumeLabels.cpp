/*
 * Finds a block device's label among the links of /dev/disk/by-label, decoding their escaped
 * names, and runs blkid only when no link leads to the device.
 */
#include "VolumeLabels.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace rv::platform {

QString decodeLabelLinkName(const QByteArray &name)
{
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // An escape needs two bytes after the 'x'; when they are not hex ("\xg1") the backslash is
        // copied as is. "My\x20Disk" decodes to "My Disk".
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            bool ok = false;
            const int code = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(name[i]);
    }
    return QString::fromUtf8(out);
}

QString labelFromLinks(const QString &byLabelFolder, const QString &device)
{
    const QString wanted = QFileInfo(device).canonicalFilePath();
    if (wanted.isEmpty())
        return {};
    const QDir folder(byLabelFolder);
    // System is needed: the links lead to device nodes, which Files alone does not list.
    for (const QFileInfo &link : folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.isSymLink() && link.canonicalFilePath() == wanted)
            return decodeLabelLinkName(QFile::encodeName(link.fileName()));
    }
    return {};
}

namespace {

QString labelFromBlkid(const QString &device)
{
    const QString blkid = QStandardPaths::findExecutable(
        QStringLiteral("blkid"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    if (blkid.isEmpty())
        return {};
    QProcess process;
    // A null standard input keeps blkid from waiting on the caller's input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(blkid, {QStringLiteral("-o"), QStringLiteral("value"), QStringLiteral("-s"), QStringLiteral("LABEL"), device});
    if (!process.waitForFinished(2000)) {
        process.kill();
        // The short wait after the kill lets the stopped process be reaped before the QProcess
        // goes away.
        process.waitForFinished(500);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

QString volumeLabel(const QString &device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return {};
    const QString linked = labelFromLinks(QStringLiteral("/dev/disk/by-label"), device);
    // A device without a label has no link, so blkid is still started for it.
    return linked.isEmpty() ? labelFromBlkid(device) : linked;
}

} // namespace rv::platform

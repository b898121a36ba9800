// rvbench update-check URL: the program's update check against URL, storing nothing.
// rvbench smbios FILE: the processor line of the about window from a raw SMBIOS table file.
#include "rvbench.h"

#include "Formatting.h"
#include "MachineFacts.h"
#include "UpdateCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

int benchUpdateCheck(const QStringList &args)
{
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: rvbench update-check URL\n";
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const VersionFetch fetch = fetchVersionText(QUrl(args.at(0)));
    const UpdateOutcome outcome = compareVersionText(fetch.text, ExeFileVersion());
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The first line only, blanks kept out, so that the output stays one line of fields.
    const QString version = fetch.text.section(QLatin1Char('\n'), 0, 0).trimmed().simplified().replace(QLatin1Char(' '), QLatin1Char('_'));
    QTextStream(stdout) << "engine=update outcome=" << outcomeName(outcome) << " version=" << version
                        << " seconds=" << QString::number(seconds, 'f', 3) << '\n';
    if (!fetch.error.isEmpty())
        QTextStream(stderr) << fetch.error << '\n';
    return outcome == UpdateOutcome::NoAnswer ? 1 : 0;
}

int benchSmbios(const QStringList &args)
{
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: rvbench smbios FILE\n";
        return 2;
    }
    QFile file(args.at(0));
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << args.at(0) << ": " << file.errorString() << '\n';
        return 1;
    }
    QTextStream(stdout) << processorListText(smbiosProcessors(file.read(16 * 1024 * 1024))) << '\n';
    return 0;
}

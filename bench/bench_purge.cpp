// rvbench purge [--delete] PATH: the purge of PATH as one checked entry of the purge window; a
// preview unless --delete is given. Items that could not be read or removed go to standard
// error, one line each.
#include "rvbench.h"

#include "DirReader.h"
#include "FileStatus.h"
#include "PurgeRun.h"

#include <QElapsedTimer>
#include <QTextStream>

int benchPurge(const QStringList &args)
{
    QTextStream err(stderr);
    const bool remove = args.value(0) == QLatin1String("--delete");
    const QStringList paths = args.mid(remove ? 1 : 0);
    if (paths.size() != 1) {
        err << "usage: rvbench purge [--delete] PATH\n";
        return 2;
    }
    const auto report = [&err](const QList<PurgeLine> &batch) {
        for (const PurgeLine &line : batch) {
            if (line.outcome == PurgeLine::Failed)
                err << rv::platform::displayName(line.path) << ": " << rv::platform::errorText(line.error) << '\n';
            else if (line.kind == PurgeLine::Refused)
                err << rv::platform::displayName(line.path) << ": refused (system root or home folder)\n";
        }
        err.flush();
    };
    QElapsedTimer timer;
    timer.start();
    TPurgeRun run(remove ? PurgeMode::Purge : PurgeMode::Preview, report, {});
    const PurgeTotals t = run.RunPurge({PurgeEntry{paths.first(), false}});
    const double seconds = timer.nsecsElapsed() / 1e9;
    QTextStream(stdout) << "engine=purge files=" << t.files << " bytes=" << t.filesTotal << " deleted=" << t.deleted
                        << " skipped=" << t.skipped << " seconds=" << QString::number(seconds, 'f', 4) << '\n';
    return t.failed > 0 ? 1 : 0;
}

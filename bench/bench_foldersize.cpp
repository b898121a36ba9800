// rvbench foldersize PATH [THREADS]: FolderSize of PATH as the status bar measures it; THREADS
// (default: as many walkers as the program uses) shows what each walker brings.
#include "rvbench.h"

#include "DirReader.h"
#include "FolderSize.h"

#include <QElapsedTimer>
#include <QTextStream>

int benchFolderSize(const QStringList &args)
{
    QTextStream out(stdout);
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: rvbench foldersize PATH [THREADS]\n";
        return 2;
    }
    const std::atomic<bool> noCancel{false};
    QElapsedTimer timer;
    timer.start();
    const int threads = args.size() > 1 ? args.at(1).toInt() : 0;
    FolderSizeResult r;
    if (threads > 0) {
        const rv::platform::TreeTotals t = rv::platform::measureTree(rv::platform::nativePath(args.first()), noCancel, threads);
        r = {t.bytes, t.entries, t.unreadable};
    } else {
        r = FolderSizeNative(rv::platform::nativePath(args.first()), true, noCancel);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    out << "engine=foldersize bytes=" << r.bytes << " entries=" << r.entries
        << " unreadable=" << r.unreadable << " seconds=" << QString::number(seconds, 'f', 4) << '\n';
    return 0;
}

// rvbench search ROOT MASKS [WORKERS]: one search below ROOT with the search window's reset
// options and the masks as the window takes them ("*.tmp; *.bak; readme").
#include "rvbench.h"

#include "FileSearch.h"

#include <QElapsedTimer>
#include <QTextStream>

int benchSearch(const QStringList &args)
{
    QTextStream out(stdout);
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: rvbench search ROOT MASKS [WORKERS]\n";
        return 2;
    }
    SearchOptions options;
    options.Filter = args.at(1);
    const int workers = args.size() > 2 ? args.at(2).toInt() : 0;
    QElapsedTimer timer;
    timer.start();
    const SearchSummary summary = searchTree(args.at(0), options, workers);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    out << "engine=search results=" << summary.hits.size() << " files=" << summary.totalFileCount
        << " entries=" << summary.entriesExamined << " seconds=" << QString::number(seconds, 'f', 3) << '\n';
    if (qEnvironmentVariableIsSet("RVBENCH_LIST")) {
        for (const SearchHit &hit : summary.hits)
            out << QString::fromUtf8(hit.fullPath()) << '\n';
    }
    return 0;
}

// rvbench searchgui ROOT MASKS: opens the search window (offscreen unless a screen is asked
// for), runs one search below ROOT with MASKS as typed in the window and reports how long it
// took, the longest stall of the GUI thread meanwhile and the peak memory of the process.
// The settings live in a scratch folder: the window's stored masks and place stay untouched.
#include "rvbench.h"

#include "BenchProbes.h"
#include "FormSearch.h"
#include "SearchResultModel.h"
#include "SearchRunner.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextStream>

int benchSearchGui(const QStringList &args)
{
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: rvbench searchgui ROOT MASKS\n";
        return 2;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        QTextStream(stderr) << "no scratch folder: " << scratch.errorString() << '\n';
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));

    auto *form = new TFormSearch(nullptr, args.at(0));
    form->show();
    auto *masks = form->findChild<QPlainTextEdit *>(QStringLiteral("MemoCriteria"));
    auto *start = form->findChild<QAction *>(QStringLiteral("ActionStartSearch"));
    if (masks == nullptr || start == nullptr) {
        QTextStream(stderr) << "the search window has no masks field or start command\n";
        return 1;
    }
    masks->setPlainText(args.at(1));
    bool ended = false;
    QObject::connect(form->searchList(), &SearchRunner::endSearch, [&ended] { ended = true; });
    waitFor([] { return false; }, 100);   // the window is up and painted

    StallProbe probe;
    QElapsedTimer timer;
    timer.start();
    start->trigger();
    waitFor([&ended] { return ended; }, 24 * 3600 * 1000);
    const double seconds = timer.nsecsElapsed() / 1e9;
    waitFor([] { return false; }, 100);   // the last rows are painted
    const qint64 stall = probe.longestMs();
    const int results = form->results()->rowCount();
    form->close();
    QTextStream(stdout) << "engine=searchgui results=" << results << " seconds=" << QString::number(seconds, 'f', 3)
                        << " longest_gui_stall_ms=" << stall << " longest_gui_cpu_ms=" << probe.longestCpuMs()
                        << " max_rss_mb=" << peakResidentMb() << '\n';
    return ended ? 0 : 1;
}

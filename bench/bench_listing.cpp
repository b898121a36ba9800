// rvbench listing PATH: fills the file list's model on PATH as the window does and reports
// when the first rows were there and when the folder was fully listed and sorted by name.
#include "rvbench.h"

#include "ShellListModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

int benchListing(const QStringList &args)
{
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: rvbench listing PATH\n";
        return 2;
    }
    ShellListModel model;
    QElapsedTimer timer;
    double firstRows = -1;
    qint64 longestStall = 0;
    QEventLoop loop;
    QObject::connect(&model, &ShellListModel::firstRowsReady, [&] {
        if (firstRows < 0)
            firstRows = timer.nsecsElapsed() / 1e9;
    });
    QObject::connect(&model, &ShellListModel::populated, &loop, &QEventLoop::quit);
    // How late a 10 ms timer fires tells how long the GUI thread was held.
    QElapsedTimer tick;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, tick.elapsed() - 10);
        tick.restart();
    });
    timer.start();
    tick.start();
    probe.start();
    model.setFolder(args.first());
    loop.exec();
    const double full = timer.nsecsElapsed() / 1e9;
    QTextStream(stdout) << "engine=listing items=" << model.rowCount()
                        << " first_rows_seconds=" << QString::number(firstRows, 'f', 4)
                        << " full_seconds=" << QString::number(full, 'f', 4)
                        << " longest_gui_stall_ms=" << longestStall << " max_rss_mb=" << peakResidentMb() << '\n';
    return 0;
}

// rvbench thumbnails DIR [SIZE]: makes, or finds in the shared cache, the thumbnail of every
// image in DIR through the loader the thumbnail view uses, and counts where each came from.
// rvbench thumbview DIR [SIZE]: shows DIR in the thumbnail view as the window does and
// reports when the first screen of thumbnails was complete, the longest stall of the GUI
// thread meanwhile and while scrolling to the end and back, and the CPU time used.
#include "rvbench.h"

#include "BenchProbes.h"

#include "DirReader.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ThumbnailLoader.h"
#include "ThumbnailView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>

#include <ctime>

namespace {

int edgeArgument(const QStringList &args)
{
    bool ok = false;
    const int edge = args.value(1).toInt(&ok);
    return ok && edge > 0 ? edge : 128;
}

double processSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

int benchThumbnails(const QStringList &args)
{
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: rvbench thumbnails DIR [SIZE]\n";
        return 2;
    }
    const QByteArray folder = QFile::encodeName(QDir(args.first()).absolutePath());
    ShellListModel model;
    model.setFolderNative(folder);
    waitFor([&] { return !model.isLoading(); }, 600000);

    const double cpuStart = processSeconds();
    ThumbnailLoader loader;
    loader.setEdge(edgeArgument(args));
    loader.setQueueLimit(0);
    int asked = 0, served = 0, made = 0, cached = 0, failed = 0;
    QObject::connect(&loader, &ThumbnailLoader::ready, [&](const QByteArray &, ThumbnailOutcome::Source source) {
        ++served;
        made += source == ThumbnailOutcome::Made;
        cached += source == ThumbnailOutcome::Cached;
        failed += source == ThumbnailOutcome::Failed;
    });
    QElapsedTimer timer;
    timer.start();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (!model.isFolder(row)) {
            loader.thumbnail(model.nativeFilePath(row), model.item(row).mtimeNs);
            ++asked;
        }
    }
    waitFor([&] { return served == asked; }, 24 * 3600 * 1000);
    const double seconds = timer.nsecsElapsed() / 1e9;
    QTextStream(stdout) << "engine=thumbnails files=" << (made + cached + failed) << " made=" << made
                        << " cached=" << cached << " failed=" << failed << " seconds=" << QString::number(seconds, 'f', 3)
                        << " cpu_seconds=" << QString::number(processSeconds() - cpuStart, 'f', 3) << '\n';
    return 0;
}

int benchThumbView(const QStringList &args)
{
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: rvbench thumbview DIR [SIZE]\n";
        return 2;
    }
    ShellList list;
    ThumbnailView view(&list);
    view.setEdge(edgeArgument(args));
    view.resize(1024, 700);
    view.show();
    StallProbe probe;
    const double cpuStart = processSeconds();
    QElapsedTimer timer;
    timer.start();
    list.setFolder(QDir(args.first()).absolutePath());
    ShellListModel *model = list.listModel();
    // The first screen is complete when every item on screen shows its thumbnail (or is
    // known to have none).
    const auto screenDone = [&] {
        if (model->isLoading() || model->rowCount() == 0)
            return false;
        const QRect shown = view.viewport()->rect();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->isFolder(row) || !view.visualRect(model->index(row, 0)).intersects(shown))
                continue;
            bool none = false;
            if (view.loader()->thumbnail(model->nativeFilePath(row), model->item(row).mtimeNs, &none).isNull() && !none)
                return false;
        }
        return true;
    };
    waitFor(screenDone, 600000);
    const double firstScreen = timer.nsecsElapsed() / 1e9;
    const qint64 stallFirst = probe.longestMs();
    const qint64 stallFirstCpu = probe.longestCpuMs();
    // Scroll to the end a page every 50 ms, then back, as a user flicking through.
    QScrollBar *bar = view.verticalScrollBar();
    for (int pass = 0; pass < 2; ++pass) {
        for (int step = 0; step <= 40; ++step) {
            bar->setValue(pass == 0 ? bar->maximum() * step / 40 : bar->maximum() * (40 - step) / 40);
            waitFor([] { return false; }, 50);
        }
    }
    waitFor(screenDone, 600000);
    QTextStream(stdout) << "engine=thumbview files=" << model->rowCount() << " first_screen_seconds="
                        << QString::number(firstScreen, 'f', 3) << " max_stall_ms_first_screen=" << stallFirst
                        << " gui_cpu_ms_first_screen=" << stallFirstCpu << " max_stall_ms_scrolling=" << probe.longestMs()
                        << " gui_cpu_ms_scrolling=" << probe.longestCpuMs() << " cpu_seconds="
                        << QString::number(processSeconds() - cpuStart, 'f', 3) << '\n';
    return 0;
}

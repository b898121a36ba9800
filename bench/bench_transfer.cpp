// rvbench transfer SRC DSTDIR [move]: copies (or moves) SRC into DSTDIR through the paste
// engine, on the calling thread, without progress reports.
#include "rvbench.h"
#include "TransferEngine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

int benchTransfer(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Takes two or three arguments, the third only if it is exactly "move"; anything else prints
    // the usage and exits with 2.
    if (args.size() < 2 || (args.size() == 3 && args[2] != QLatin1String("move")) || args.size() > 3) {
        err << "usage: rvbench transfer SRC DSTDIR [move]\n";
        return 2;
    }
    const auto operation = args.size() == 3 ? TransferOperation::Move : TransferOperation::Copy;
    // The flag is never set, so nothing here asks the paste to stop.
    const std::atomic<bool> cancel{false};
    TTransferEngine engine(cancel);
    QElapsedTimer timer;
    timer.start();
    // A single source item, with both paths turned into local file names by QFile::encodeName.
    const TransferResult result =
        engine.paste(operation, {QFile::encodeName(args[0])}, QFile::encodeName(args[1]));
    // The clock is read before the error lines are written, so printing them is not timed.
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (const TransferError &e : result.errors)
        err << e.item << ": " << e.reason << '\n';
    if (result.refusal != TransferResult::Refusal::None)
        err << "refused: " << result.refusedItem << '\n';
    // Only the count and the first warning are printed, not every item whose attributes were lost.
    if (result.attributesNotKept > 0)
        err << "attributes not kept: " << result.attributesNotKept << " (first: "
            << result.firstAttributeWarning.item << ": " << result.firstAttributeWarning.reason << ")\n";
    out << "engine=transfer items=" << result.items << " bytes=" << result.bytes
        << " seconds=" << QString::number(seconds, 'f', 3) << '\n';
    // The exit code follows succeeded() alone; the summary line is printed in either case.
    return result.succeeded() ? 0 : 1;
}

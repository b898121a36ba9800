// rvbench shred [--keep] FILE METHOD: shreds a file or a folder tree with method 0..5; with
// --keep a file is only overwritten (no renames, no removal), to compare with in-place tools.
// rvbench wipe PATH: wipes the free space of the volume holding PATH; prints the free bytes
// left when the filling ended and the part of them kept for the administrator.
#include "rvbench.h"

#include "Shredder.h"

#include <QElapsedTimer>
#include <QTextStream>

int benchShred(const QStringList &args)
{
    QTextStream out(stdout);
    QStringList rest = args;
    const bool keep = rest.removeAll(QStringLiteral("--keep")) > 0;
    bool ok = false;
    const int method = rest.value(1).toInt(&ok);
    if (rest.size() != 2 || !ok || method < 0 || method > 5) {
        QTextStream(stderr) << "usage: rvbench shred [--keep] FILE METHOD (0 to 5)\n";
        return 2;
    }
    TShredder shredder;
    shredder.IntMethod = TShredMethod(method);
    QElapsedTimer timer;
    timer.start();
    if (keep)
        shredder.OverwriteFilePasses(rest[0], true, true);
    else
        shredder.DestroyFileOrDir(rest[0], true);
    const double seconds = timer.nsecsElapsed() / 1e9;
    out << "engine=shred bytes=" << shredder.bytesWritten()
        << " passes=" << ShredMethodPasses(shredder.IntMethod, shredder.IntPasses)
        << " files=" << shredder.filesOverwritten() << " seconds=" << QString::number(seconds, 'f', 3)
        << '\n';
    for (const ShredFailure &f : shredder.failures())
        QTextStream(stderr) << f.path << ": " << int(f.kind) << ' ' << f.detail << '\n';
    return shredder.failures().isEmpty() ? 0 : 1;
}

int benchWipe(const QStringList &args)
{
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: rvbench wipe PATH\n";
        return 2;
    }
    TShredder shredder;
    shredder.IntMethod = smUSDOD_E;
    QElapsedTimer timer;
    timer.start();
    const TShredOutcome outcome = shredder.OverwriteDriveFreeSpace(args[0], true);
    const double seconds = timer.nsecsElapsed() / 1e9;
    QTextStream(stdout) << "engine=wipe bytes=" << shredder.bytesWritten()
                        << " files=" << shredder.fillerFiles()
                        << " seconds=" << QString::number(seconds, 'f', 3)
                        << " outcome=" << int(outcome)
                        << " freeleft=" << shredder.wipeFreeLeft()
                        << " reservedleft=" << shredder.wipeReservedLeft() << '\n';
    for (const ShredFailure &f : shredder.failures())
        QTextStream(stderr) << f.path << ": " << int(f.kind) << ' ' << f.detail << '\n';
    return outcome == soDone ? 0 : 1;
}

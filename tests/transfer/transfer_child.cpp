// Runs one paste through the engine under a file-size limit, as a separate process, so that
// a test can see a copy fail part-way (EFBIG) without limiting the test itself; with "kill:"
// before the limit, the process is killed by the system at the write that passes it (SIGXFSZ),
// as a crash or a kill would stop a copy.
//   transfer_child [kill:]LIMIT_BYTES copy|move TARGET SOURCE...
// Prints "items=N errors=E cancelled=0|1", then one line per error.
#include "TransferEngine.h"

#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    const QByteArray limitArg(argv[1]);
    const bool killed = limitArg.startsWith("kill:");
    const rlim_t limit = limitArg.mid(killed ? 5 : 0).toULongLong();
    const struct rlimit rl = {limit, limit};
    if (!killed)
        std::signal(SIGXFSZ, SIG_IGN);   // let the write fail with EFBIG instead of killing us
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
        return 3;
    const auto operation = QByteArray(argv[2]) == "move" ? TransferOperation::Move
                                                         : TransferOperation::Copy;
    QList<QByteArray> sources;
    for (int i = 4; i < argc; ++i)
        sources.append(argv[i]);
    const std::atomic<bool> cancel{false};
    TTransferEngine engine(cancel);
    const TransferResult result = engine.paste(operation, sources, argv[3]);
    QTextStream out(stdout);
    out << "items=" << result.items << " errors=" << result.errors.size()
        << " cancelled=" << int(result.cancelled) << '\n';
    for (const TransferError &e : result.errors)
        out << e.item << " | " << e.reason << '\n';
    return 0;
}

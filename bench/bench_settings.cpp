// rvbench settings [N]: N writes then N reads of distinct values in one key through one
// SettingsKey, then N/10 open-write-close cycles, each with a fresh SettingsKey as the
// windows use it. The store lives under $XDG_CONFIG_HOME: point it at a scratch folder.
#include "rvbench.h"

#include "SettingsKey.h"

#include <QElapsedTimer>
#include <QTextStream>

int benchSettings(const QStringList &args)
{
    const int count = args.isEmpty() ? 10000 : args.first().toInt();
    QTextStream out(stdout);
    QElapsedTimer timer;
    timer.start();
    {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        key.deleteKey(QStringLiteral("Bench"));
        key.openKey(QStringLiteral("Bench"), true);
        for (int i = 0; i < count; ++i)
            key.writeInteger(QStringLiteral("Value%1").arg(i), i);
        qint64 sum = 0;
        for (int i = 0; i < count; ++i)
            sum += key.readInteger(QStringLiteral("Value%1").arg(i));
        if (sum != qint64(count) * (count - 1) / 2) {
            out << "engine=settings error=readback\n";
            return 1;
        }
    }
    const double writeRead = timer.nsecsElapsed() / 1e9;
    const int cycles = count / 10;
    timer.restart();
    for (int i = 0; i < cycles; ++i) {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        key.openKey(QStringLiteral("Bench/Cycle"), true);
        key.writeInteger(QStringLiteral("Top"), i);
        key.closeKey();
    }
    const double openClose = timer.nsecsElapsed() / 1e9;
    {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        key.deleteKey(QStringLiteral("Bench"));
    }
    out << "engine=settings values=" << count << " write_read_seconds=" << writeRead
        << " cycles=" << cycles << " open_write_close_seconds=" << openClose << '\n';
    return 0;
}

// Test helper: writes settings values from a separate process.
//   settings_writer batch PREFIX COUNT   writes PREFIX0..PREFIX(COUNT-1) into key "Shared"
//   settings_writer loop                 writes Loop0, Loop1, ... forever, printing each
//                                        index once its write has returned (committed)
#include "SettingsKey.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    SettingsKey key(SettingsKey::Access::ReadWrite);
    if (!key.openKey(QStringLiteral("Shared"), true))
        return 1;
    if (args.value(1) == QLatin1String("batch")) {
        const QString prefix = args.value(2);
        const int count = args.value(3).toInt();
        for (int i = 0; i < count; ++i)
            key.writeInteger(prefix + QString::number(i), i);
        return 0;
    }
    for (int i = 0;; ++i) {
        key.writeString(QStringLiteral("Loop%1").arg(i), QStringLiteral("value %1").arg(i));
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

#include "WindowPlace.h"

#include "SettingsKey.h"

WindowPlace readWindowPlace(const QString &key)
{
    WindowPlace place;
    settingsGuard([&] {
        SettingsKey settings(SettingsKey::Access::ReadOnly);
        if (!settings.openKey(key, false))
            return;
        for (auto [name, field] : {std::pair{"Top", &place.top}, {"Left", &place.left}, {"Width", &place.width},
                                   {"Height", &place.height}}) {
            if (settings.valueExists(QLatin1String(name)))
                *field = settings.readInteger(QLatin1String(name));
        }
    });
    return place;
}

void writeWindowPlace(const QString &key, const QPoint &topLeft, const QSize &size)
{
    settingsGuard([&] {
        SettingsKey settings(SettingsKey::Access::ReadWrite);
        if (!settings.openKey(key, true))
            return;
        settings.writeInteger(QStringLiteral("Top"), topLeft.y());
        settings.writeInteger(QStringLiteral("Left"), topLeft.x());
        settings.writeInteger(QStringLiteral("Width"), size.width());
        settings.writeInteger(QStringLiteral("Height"), size.height());
    });
}

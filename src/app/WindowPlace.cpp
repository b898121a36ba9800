/*
 * Reads and writes a window's four place values under a settings key, and fits a frame into the
 * screen's free area.
 */
#include "WindowPlace.h"

#include "SettingsKey.h"

WindowPlace WindowPlace::read(const SettingsKey &key)
{
    WindowPlace place;
    for (auto [name, field] : {std::pair{"Top", &place.top}, {"Left", &place.left},
                               {"Width", &place.width}, {"Height", &place.height}}) {
        if (key.valueExists(QLatin1String(name)))
            *field = key.readInteger(QLatin1String(name));
    }
    return place;
}

void WindowPlace::write(SettingsKey &key, const QRect &place)
{
    key.writeInteger(QStringLiteral("Top"), place.top());
    key.writeInteger(QStringLiteral("Left"), place.left());
    key.writeInteger(QStringLiteral("Width"), place.width());
    key.writeInteger(QStringLiteral("Height"), place.height());
}

WindowPlace readWindowPlace(const QString &keyPath)
{
    WindowPlace place;
    // 'place' is assigned only once read returns, so an error partway through leaves all four
    // values empty.
    settingsGuard([&] {
        SettingsKey settings(SettingsKey::Access::ReadOnly);
        if (settings.openKey(keyPath, false))
            place = WindowPlace::read(settings);
    });
    return place;
}

void writeWindowPlace(const QString &keyPath, const QRect &place)
{
    settingsGuard([&] {
        SettingsKey settings(SettingsKey::Access::ReadWrite);
        if (settings.openKey(keyPath, true))
            WindowPlace::write(settings, place);
    });
}

QRect frameInside(const QRect &frame, const QMargins &margins, const QRect &available)
{
    // With no known area, the frame stays where it is and is only shrunk by the margins.
    if (available.isEmpty())
        return {frame.topLeft(), frame.size().shrunkBy(margins)};
    const QSize size = frame.size().boundedTo(available.size());
    QPoint corner = frame.topLeft();
    // Example: a frame at x 1800, 400 wide, in an area from 0 to 1920 has its corner moved to
    // 1520. With 8-pixel side borders, the window is 384 wide.
    corner.setX(qBound(available.left(), corner.x(), available.left() + available.width() - size.width()));
    corner.setY(qBound(available.top(), corner.y(), available.top() + available.height() - size.height()));
    return {corner, size.shrunkBy(margins)};
}

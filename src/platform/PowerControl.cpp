#include "PowerControl.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace rv::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
// A logind that does not answer within this time is taken as absent.
constexpr int kTimeoutMs = 5000;

class LogindPowerControl final : public PowerControl
{
public:
    bool canPowerOff() override
    {
        QDBusInterface manager(kService, kPath, kInterface, QDBusConnection::systemBus());
        if (!manager.isValid())
            return false;
        manager.setTimeout(kTimeoutMs);
        const QDBusReply<QString> reply = manager.call(QStringLiteral("CanPowerOff"));
        return reply.isValid() && reply.value() == QLatin1String("yes");
    }

    bool powerOff(QString *error) override
    {
        QDBusInterface manager(kService, kPath, kInterface, QDBusConnection::systemBus());
        manager.setTimeout(kTimeoutMs);
        // interactive = false: no password prompt; logind refuses when a policy would ask.
        const QDBusReply<void> reply = manager.call(QStringLiteral("PowerOff"), false);
        if (reply.isValid())
            return true;
        if (error)
            *error = reply.error().message();
        return false;
    }
};

} // namespace

std::unique_ptr<PowerControl> systemPowerControl()
{
    return std::make_unique<LogindPowerControl>();
}

} // namespace rv::platform

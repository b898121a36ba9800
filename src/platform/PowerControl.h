#pragma once
// Switching the machine off, behind an interface: the shutdown timer is handed one and tests
// hand it a fake, so that no test can ever switch off the machine it runs on.
#include <QString>

#include <memory>

namespace rv::platform {

class PowerControl
{
public:
    virtual ~PowerControl() = default;
    // Whether this user may switch the machine off now without asking anyone: true only when
    // the power service answers "yes" (not "challenge", "no", "na", nor no service at all).
    // May block up to a few seconds on a stalled service; GUI thread.
    virtual bool canPowerOff() = 0;
    // Asks for the power-off at once; programs are not asked whether they agree. Returns
    // false with a reason in 'error' when the service refused or could not be reached.
    virtual bool powerOff(QString *error) = 0;
};

// The machine's power service (systemd-logind on the system bus).
std::unique_ptr<PowerControl> systemPowerControl();

} // namespace rv::platform

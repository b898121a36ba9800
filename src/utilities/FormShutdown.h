#pragma once
// The shutdown timer: switches the machine off at a chosen date and time, or at once after a
// confirmation, through the platform's power interface. While counting down it shows when it
// started, the time left in words and a bar that empties. Closing the window stops the
// countdown: the power-off only ever happens while it is open. Not modal; deletes itself
// when closed. GUI thread only.
#include "PowerControl.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimeEdit;
class QTimer;

class TFormShutdown : public QWidget
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // 'power' is what switches the machine off (tests hand a fake); 'clock' gives now.
    TFormShutdown(QWidget *mainWindow, std::unique_ptr<rv::platform::PowerControl> power,
                  Clock clock = &QDateTime::currentDateTime);
    ~TFormShutdown() override;

    bool isCounting() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void FormCreate();
    void resetToIdle();
    void RzShutdownDemarrerClick();
    void RzShutdownCancelClick();
    void RzShutdownClick();
    void ThreadedTimerTimer();
    void powerOff();
    bool powerOffAllowed();

    std::unique_ptr<rv::platform::PowerControl> m_power;
    Clock m_clock;
    QWidget *m_mainWindow;
    QDateTime m_target;
    QDateTime m_start;
    qint64 m_totalSeconds = 0;
    qint64 m_remainingSeconds = 0;
    QStringList m_unitWords;
    bool m_placed = false;

    QDateEdit *ShutdownDatePicker = nullptr;
    QTimeEdit *ShutdownTimePicker = nullptr;
    QPushButton *RzShutdownDemarrer = nullptr;
    QPushButton *RzShutdownCancel = nullptr;
    QPushButton *RzShutdown = nullptr;
    QLabel *LabelDemarrage = nullptr;
    QLabel *LabelIlreste = nullptr;
    QLabel *LabelRestant = nullptr;
    QLabel *LabelDownPC = nullptr;
    QProgressBar *DecompteProgressBar = nullptr;
    QTimer *ThreadedTimer = nullptr;
};

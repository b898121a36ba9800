/*
 * Runs the shutdown countdown window: buildLayout creates the widgets and a one-second timer,
 * FormCreate loads texts and unit words, and the first showEvent proposes a target three minutes
 * ahead. Démarrer checks the target and the power permission, fills the labels and starts the
 * timer. Each tick compares the injected clock with the target, updates the words and the bar, and
 * calls powerOff once the target is reached. The cancel button and a failed power-off both go back
 * through resetToIdle, and stopping the timer in closeEvent or the destructor ends the countdown.
 */
#include "FormShutdown.h"

#include "DateCalculations.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "ShutdownCountdown.h"
#include "UtilityWindow.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

using utilwin::named;

namespace {

const QString kSection = QStringLiteral("FormShutdown");

// Looks the key up in this window's section of the language texts.
QString msg(const char *key)
{
    return utilwin::text(kSection, key);
}

QString longTime(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

TFormShutdown::TFormShutdown(QWidget *mainWindow, std::unique_ptr<rv::platform::PowerControl> power, Clock clock)
    : QWidget(mainWindow, Qt::Window), m_power(std::move(power)), m_clock(std::move(clock)), m_mainWindow(mainWindow)
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Arrêt du système"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    FormCreate();
}

TFormShutdown::~TFormShutdown()
{
    ThreadedTimer->stop();
}

void TFormShutdown::buildLayout()
{
    auto *caption = named(new QLabel(QStringLiteral(
        "Cette fonction permet d'arrêter l'ordinateur à un moment précis déterminé à l'avance.  Soyez sûr(e) "
        "d'avoir enregistré votre travail avant le déclenchement de la procédure.")), "LabelShutdownCaption");
    caption->setWordWrap(true);
    ShutdownDatePicker = named(new QDateEdit, "ShutdownDatePicker");
    ShutdownDatePicker->setCalendarPopup(true);
    // The date display pattern follows the language code stored under FenetrePrincipale; toInt
    // gives 0 when that text is not a number.
    const int codeLang = appText(QStringLiteral("FenetrePrincipale"), QStringLiteral("StrCodeLang")).toInt();
    ShutdownDatePicker->setDisplayFormat(datecalc::datePatternOfLanguage(codeLang));
    ShutdownTimePicker = named(new QTimeEdit, "ShutdownTimePicker");
    ShutdownTimePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    RzShutdownDemarrer = named(new QPushButton(QStringLiteral("&Démarrer")), "RzShutdownDemarrer");
    RzShutdownCancel = named(new QPushButton(QStringLiteral("Abandonner ce décompte")), "RzShutdownCancel");
    RzShutdownCancel->setToolTip(QStringLiteral("Arrêter immédiatement le décompte"));
    RzShutdown = named(new QPushButton(QIcon::fromTheme(QStringLiteral("system-shutdown")), QStringLiteral("&Eteindre immédiatement")), "RzShutdown");
    LabelDemarrage = named(new QLabel(QStringLiteral("Le décompte a démarré à ")), "LabelDemarrage");
    LabelIlreste = named(new QLabel(QStringLiteral("Il reste encore ")), "LabelIlreste");
    LabelRestant = named(new QLabel(QStringLiteral("24 heures 59 minutes 59 secondes")), "LabelRestant");
    LabelDownPC = named(new QLabel(QStringLiteral("Arrêt du système à :")), "LabelDownPC");
    DecompteProgressBar = named(new QProgressBar, "DecompteProgressBar");
    DecompteProgressBar->setRange(0, 100);
    DecompteProgressBar->setToolTip(QStringLiteral("Représentation du temps restant avant l'arrêt de la machine"));
    ThreadedTimer = new QTimer(this);
    ThreadedTimer->setObjectName(QStringLiteral("ThreadedTimer"));
    ThreadedTimer->setInterval(1000);
    ThreadedTimer->setTimerType(Qt::PreciseTimer);
    connect(ThreadedTimer, &QTimer::timeout, this, &TFormShutdown::ThreadedTimerTimer);
    connect(RzShutdownDemarrer, &QPushButton::clicked, this, &TFormShutdown::RzShutdownDemarrerClick);
    connect(RzShutdownCancel, &QPushButton::clicked, this, &TFormShutdown::RzShutdownCancelClick);
    connect(RzShutdown, &QPushButton::clicked, this, &TFormShutdown::RzShutdownClick);

    auto *when = new QHBoxLayout;
    when->addWidget(ShutdownDatePicker);
    when->addWidget(ShutdownTimePicker);
    when->addWidget(RzShutdownDemarrer);
    when->addStretch();
    auto *remaining = new QHBoxLayout;
    remaining->addWidget(LabelIlreste);
    remaining->addWidget(LabelRestant, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(RzShutdownCancel);
    buttons->addStretch();
    buttons->addWidget(RzShutdown);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addLayout(when);
    layout->addWidget(LabelDownPC);
    layout->addWidget(LabelDemarrage);
    layout->addLayout(remaining);
    layout->addWidget(DecompteProgressBar);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(560, 300);
}

void TFormShutdown::FormCreate()
{
    applyWindowTexts(appLanguageFile(), this, kSection, kSection);
    if (const QString title = msg("FormShutdown.Caption"); !title.isEmpty())
        setWindowTitle(title);
    // The order is day, hour, minute, second, which is the order handed to
    // shutdown::remainingText.
    m_unitWords = {msg("StrJour"), msg("StrHeure"), msg("StrMinute"), msg("StrSeconde")};
}

bool TFormShutdown::isCounting() const
{
    return ThreadedTimer->isActive();
}

void TFormShutdown::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Setup runs on the first show only, so showing the window again after hiding it keeps a
    // running countdown.
    if (m_placed)
        return;
    m_placed = true;
    utilwin::centreOn(this, m_mainWindow);
    ThreadedTimer->stop();
    const QDateTime now = m_clock();
    ShutdownDatePicker->setDate(now.date());
    // The default target is now plus 180 s. At 23:58:30 the time becomes 00:01:30, which is
    // earlier than now, so the date moves to tomorrow.
    ShutdownTimePicker->setTime(now.time().addSecs(180));
    if (now.time().addSecs(180) < now.time())
        ShutdownDatePicker->setDate(now.date().addDays(1));
    resetToIdle();
}

// The idle state re-enables the date, time and start inputs, disables cancel and "switch off now",
// clears the countdown labels, hides the bar and zeroes both counters.
void TFormShutdown::resetToIdle()
{
    ThreadedTimer->stop();
    for (QWidget *w : std::initializer_list<QWidget *>{ShutdownDatePicker, ShutdownTimePicker, RzShutdownDemarrer})
        w->setEnabled(true);
    RzShutdownCancel->setEnabled(false);
    RzShutdown->setEnabled(false);
    LabelDemarrage->clear();
    LabelIlreste->clear();
    LabelRestant->clear();
    QFont font = LabelDownPC->font();
    font.setBold(false);
    LabelDownPC->setFont(font);
    LabelDownPC->setText(msg("StrMessageDepart"));
    DecompteProgressBar->hide();
    m_totalSeconds = m_remainingSeconds = 0;
}

bool TFormShutdown::powerOffAllowed()
{
    if (m_power && m_power->canPowerOff())
        return true;
    utilwin::prompts().tell(this, QMessageBox::Warning, msg("StrNonAutorise"));
    return false;
}

void TFormShutdown::RzShutdownDemarrerClick()
{
    // A target equal to now is accepted; the first tick then finds now >= target and powers off.
    m_target = QDateTime(ShutdownDatePicker->date(), ShutdownTimePicker->time());
    m_start = m_clock();
    if (m_target < m_start) {
        utilwin::prompts().tell(this, QMessageBox::Information,
            msg("StrMauvaiseSaisie1") + QStringLiteral("\r\n") + msg("StrMauvaiseSaisie2") + QStringLiteral("\r\n") + msg("StrMauvaiseSaisie3"));
        resetToIdle();
        return;
    }
    // Told before the countdown starts rather than at its end.
    if (!powerOffAllowed())
        return;
    // Both counters start at the whole span: 10:00:00 to 10:03:00 gives 180.
    m_totalSeconds = m_remainingSeconds = m_start.secsTo(m_target);
    const QLocale &locale = AppFormatSettings().locale;
    LabelDemarrage->setText(msg("StrLeDecompteStarted") + QLatin1Char(' ') + locale.dayName(m_start.date().dayOfWeek())
                            + QLatin1Char(' ') + msg("StrA") + QLatin1Char(' ') + longTime(m_start.time()));
    LabelIlreste->setText(msg("StrIlResteEncore") + QLatin1Char(' '));
    LabelRestant->setText(QStringLiteral("..."));
    QFont font = LabelDownPC->font();
    font.setBold(true);
    LabelDownPC->setFont(font);
    LabelDownPC->setText(msg("StrShutdownA") + QLatin1Char(' ') + longTime(m_target.time()) + msg("StrLe") + QLatin1Char(' ')
                         + locale.toString(m_target.date(), QLocale::LongFormat) + QLatin1Char('.'));
    RzShutdownCancel->setEnabled(true);
    RzShutdown->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{ShutdownDatePicker, ShutdownTimePicker, RzShutdownDemarrer})
        w->setEnabled(false);
    // The bar starts full and is lowered by barPosition as m_remainingSeconds falls.
    DecompteProgressBar->setValue(100);
    DecompteProgressBar->show();
    ThreadedTimer->start();
}

void TFormShutdown::ThreadedTimerTimer()
{
    // The end is decided by the clock, not by counting ticks, so late ticks do not postpone the
    // power-off. m_remainingSeconds only drives the bar.
    const QDateTime now = m_clock();
    if (now >= m_target) {
        DecompteProgressBar->setValue(0);
        ThreadedTimer->stop();
        powerOff();
        return;
    }
    // A tick that arrives once the timer is stopped changes nothing.
    if (!ThreadedTimer->isActive())
        return;
    // The words come from the real milliseconds left to the target.
    LabelRestant->setText(shutdown::remainingText(shutdown::splitRemaining(now.msecsTo(m_target)), m_unitWords));
    --m_remainingSeconds;
    DecompteProgressBar->setValue(shutdown::barPosition(m_remainingSeconds, m_totalSeconds));
}

void TFormShutdown::powerOff()
{
    // The permission is checked again here, because the immediate path reaches powerOff without
    // going through RzShutdownDemarrerClick.
    ThreadedTimer->stop();
    if (!powerOffAllowed())
        return;
    LabelIlreste->clear();
    LabelRestant->setText(QStringLiteral("Arrêt en cours..."));
    // repaint draws the "in progress" text at once, before the power call, rather than waiting for
    // the event loop.
    LabelIlreste->repaint();
    LabelRestant->repaint();
    QString error;
    if (!m_power->powerOff(&error)) {
        // A refused power-off is said, never left looking as if it were under way.
        utilwin::prompts().tell(this, QMessageBox::Warning, msg("StrNonAutorise") + QLatin1Char('\n') + error);
        resetToIdle();
    }
}

void TFormShutdown::RzShutdownClick()
{
    // Nothing happens unless the user confirms. resetToIdle runs before powerOff, so a refusal
    // leaves the window idle.
    if (!utilwin::prompts().ask(this, msg("StrOkPourEteindre")))
        return;
    ThreadedTimer->stop();
    resetToIdle();
    powerOff();
}

void TFormShutdown::RzShutdownCancelClick()
{
    ThreadedTimer->stop();
    resetToIdle();
}

void TFormShutdown::closeEvent(QCloseEvent *event)
{
    // The timer ticks on this thread: once stopped no tick can come, no wait is needed.
    ThreadedTimer->stop();
    QWidget::closeEvent(event);
}

/*
 * Builds a small progress window and keeps its bar, time estimate and cancel state up to date.
 * Callers either set an int range directly or set a 64-bit range, which apply64 turns into a
 * 0..100 percentage. Every position change passes through setPosition, which clamps it and, while
 * the estimate is shown, refreshes the estimate from the time since the window was shown or since
 * restartEstimate was called. The status line is painted by TRVTruncatingLabel, cut to its width.
 * The cancel button and Escape both lead to pbCancelClick, which sets Cancel once and emits
 * cancelRequested; closing from the window itself is refused.
 */
#include "RVProgressDialog.h"

#include "Formatting.h"
#include "LanguageFile.h"
#include "SubstituteParams.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Section of the language file holding this window's texts, used both for the window's own texts
// and for the words of the estimate.
const QString kSection = QStringLiteral("RVProgressDialog");

// Texts of the estimate: built-in design texts, overridden by the language file's section
// of this window when a value is there.
QString estimateString(const char *key, const char *fallback)
{
    const QString value = appText(kSection, QString::fromLatin1(key));
    // An empty value counts as missing, so a key that is present but has no text still shows the
    // built-in text.
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

} // namespace

// Returns the text unchanged when it fits; otherwise drops one character at a time from the end,
// in front of "...", until the result fits. Once the text itself is used up, the dots are dropped
// too, so a width narrower than "." gives an empty string. Example: "report.txt" in a label wide
// enough for "repo..." but not "repor..." shows "repo...".
QString TRVTruncatingLabel::truncated(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QString base = text;
    QString shown = base + QStringLiteral("...");
    while (!shown.isEmpty() && metrics.horizontalAdvance(shown) > width) {
        if (!base.isEmpty()) {
            base.chop(1);
            shown = base + QStringLiteral("...");
        } else {
            shown.chop(1);
        }
    }
    return shown;
}

// Paints the cut text in place of QLabel's own painting, on one line in the label's foreground
// colour and alignment; text() still returns the whole string.
void TRVTruncatingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
                     truncated(text(), fontMetrics(), area.width()));
}

QString timeLeftText(double daysLeft)
{
    // A negative or undefined time left is shown as zero seconds.
    if (!(daysLeft >= 0))   // also NaN
        daysLeft = 0;
    const qint64 days = qint64(daysLeft);
    // The part of a day below one whole day, rounded to milliseconds; hours, minutes and seconds
    // all come from it. Example: 1.5 days gives days 1 and ms 43200000, so hours 12 and, with the
    // built-in texts, "1 day, 12 hours".
    const qint64 ms = qint64(std::llround((daysLeft - double(days)) * 86400000.0));
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 % 60;
    const qint64 seconds = ms / 1000 % 60;
    const auto n = [](qint64 v) { return QString::number(v); };
    // Each amount with its own word, singular or plural as the language wants it.
    const auto amount = [&](qint64 v, const char *one, const char *oneFallback, const char *many,
                            const char *manyFallback) {
        // takesSingular decides from the number which key is used; the number then replaces %1 in
        // the chosen text.
        return SubstituteParams(takesSingular(v) ? estimateString(one, oneFallback) : estimateString(many, manyFallback),
                                {n(v)});
    };
    const auto pair = [](const QString &a, const QString &b) {
        // Two amounts are joined by the StrDeuxDurees text, or by ", " when the language file has
        // none.
        return SubstituteParams(estimateString("StrDeuxDurees", "%1, %2"), {a, b});
    };
    const QString secondsText = amount(seconds, "StrSeconde", "%1 second", "StrSecondes", "%1 seconds");
    const QString minutesText = amount(minutes, "StrMinute", "%1 minute", "StrMinutes", "%1 minutes");
    // Only the two largest units are shown. Example: 0.01 day is 864000 ms, so hours 0, minutes 14
    // and seconds 24, giving "14 minutes, 24 seconds".
    if (days > 0)
        return pair(amount(days, "StrJour", "%1 day", "StrJours", "%1 days"),
                    amount(hours, "StrHeure", "%1 hour", "StrHeures", "%1 hours"));
    if (hours > 0)
        return pair(amount(hours, "StrHeure", "%1 hour", "StrHeures", "%1 hours"), minutesText);
    if (minutes > 0)
        return pair(minutesText, secondsText);
    return secondsText;
}

// A tool window with a title bar whose buttons are left off by CustomizeWindowHint; it is not
// modal, so the main window stays usable while a job runs.
TRVProgressDialog::TRVProgressDialog(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("RVProgressDialog"));
    setWindowTitle(QStringLiteral("Progression"));
    setModal(false);
    // Default clock. setClock replaces it, and showEvent, restartEstimate and updateEstimate read
    // the time only through it.
    m_clock = [] { return QDateTime::currentDateTime(); };

    pnlStatusText = new QFrame(this);
    pnlStatusText->setObjectName(QStringLiteral("pnlStatusText"));
    // This fixed height is what setShowStatusText adds to or removes from the window's height.
    pnlStatusText->setFixedHeight(29);
    lblStatus = new TRVTruncatingLabel(pnlStatusText);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    auto *statusLayout = new QHBoxLayout(pnlStatusText);
    statusLayout->setContentsMargins(8, 0, 8, 0);
    statusLayout->addWidget(lblStatus);

    pnlProgressBar = new QFrame(this);
    pnlProgressBar->setObjectName(QStringLiteral("pnlProgressBar"));
    pgbOverall = new QProgressBar(pnlProgressBar);
    pgbOverall->setObjectName(QStringLiteral("pgbOverall"));
    pgbOverall->setTextVisible(true);
    lblEstTimeRemainText = new QLabel(QStringLiteral("Durée restante estimée:"), pnlProgressBar);
    lblEstTimeRemainText->setObjectName(QStringLiteral("lblEstTimeRemainText"));
    lblEstTimeRemaining = new QLabel(pnlProgressBar);
    lblEstTimeRemaining->setObjectName(QStringLiteral("lblEstTimeRemaining"));
    pbCancel = new QPushButton(QStringLiteral("&Abandonner"), pnlProgressBar);
    pbCancel->setObjectName(QStringLiteral("pbCancel"));
    // As the default button, it is also triggered by Enter.
    pbCancel->setDefault(true);
    connect(pbCancel, &QPushButton::clicked, this, &TRVProgressDialog::pbCancelClick);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblEstTimeRemainText);
    bottom->addWidget(lblEstTimeRemaining, 1);
    bottom->addWidget(pbCancel);
    auto *barLayout = new QVBoxLayout(pnlProgressBar);
    barLayout->setContentsMargins(8, 8, 8, 8);
    barLayout->addWidget(pgbOverall);
    barLayout->addLayout(bottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlStatusText);
    layout->addWidget(pnlProgressBar, 1);
    // Initial size with the status line included; FormCreate then hides the status line, and the
    // window loses the panel's 29 pixels.
    resize(383, 101);

    // Language texts are applied once every widget exists. FormCreate runs afterwards, so the
    // "unknown" estimate text it sets is the one shown.
    applyWindowTexts(appLanguageFile(), this, kSection, kSection);
    FormCreate();
}

void TRVProgressDialog::FormCreate()
{
    pbCancel->setEnabled(true);
    Cancel = false;
    // Forced to true so that the next call sees a change and actually hides the panel and shrinks
    // the window; with false already stored, it would return early.
    fShowStatusText = true;
    setShowStatusText(false);
    lblStatus->clear();
    lblEstTimeRemaining->setText(estimateString("StrInconnu", "<unknown>"));
    // The estimate stays hidden until setShowTimeRemaining(true) is called.
    lblEstTimeRemainText->hide();
    lblEstTimeRemaining->hide();
    pgbOverall->setRange(0, 100);
    pgbOverall->setValue(0);
}

void TRVProgressDialog::showEvent(QShowEvent *event)
{
    // The estimate counts from the moment the window is shown; before that, fStartTime is invalid
    // and updateEstimate leaves the text as it is.
    fStartTime = m_clock();
    QDialog::showEvent(event);
}

void TRVProgressDialog::closeEvent(QCloseEvent *event)
{
    // The owner frees the window; the title bar offers no close, Alt+F4 does nothing.
    event->ignore();
}

void TRVProgressDialog::reject()
{
    pbCancelClick();   // Escape is the cancel button
}

void TRVProgressDialog::pbCancelClick()
{
    // Runs at most once: later clicks or presses of Escape return here, so cancelRequested is
    // emitted a single time and the button stays grey.
    if (Cancel)
        return;
    Cancel = true;
    pbCancel->setEnabled(false);
    emit cancelRequested();
}

void TRVProgressDialog::setShowTimeRemaining(bool show)
{
    fShowTimeRemaining = show;
    lblEstTimeRemainText->setVisible(show);
    lblEstTimeRemaining->setVisible(show);
}

void TRVProgressDialog::setShowStatusText(bool show)
{
    // A repeated value returns at once, so the panel's height is never added or removed twice.
    if (show == fShowStatusText)
        return;
    const int delta = pnlStatusText->height();
    pnlStatusText->setVisible(show);
    // Example: with the 29-pixel panel shown in a window 101 pixels high, hiding the panel gives
    // 72.
    resize(width(), height() + (show ? delta : -delta));
    fShowStatusText = show;
}

QString TRVProgressDialog::statusText() const
{
    return lblStatus->text();
}

void TRVProgressDialog::setStatusText(const QString &text)
{
    lblStatus->setText(text);
}

int TRVProgressDialog::minimum() const { return pgbOverall->minimum(); }
int TRVProgressDialog::maximum() const { return pgbOverall->maximum(); }
int TRVProgressDialog::position() const { return pgbOverall->value(); }

void TRVProgressDialog::setMin(int value)
{
    pgbOverall->setMinimum(value);
}

void TRVProgressDialog::setMax(int value)
{
    pgbOverall->setMaximum(value);
}

void TRVProgressDialog::setPosition(int value)
{
    // Values outside the bar's current range are clamped before they are shown. The estimate
    // follows each position change only while it is visible.
    pgbOverall->setValue(qBound(pgbOverall->minimum(), value, pgbOverall->maximum()));
    if (fShowTimeRemaining)
        updateEstimate();
}

void TRVProgressDialog::setInversePosition(int value)
{
    // Counts down: with a maximum of 100, a value of 30 puts the bar at 70.
    setPosition(pgbOverall->maximum() - value);
}

void TRVProgressDialog::setI64Min(qint64 value) { i64MinValue = value; apply64(); }
void TRVProgressDialog::setI64Max(qint64 value) { i64MaxValue = value; apply64(); }
void TRVProgressDialog::setI64Position(qint64 value) { i64PositionValue = value; apply64(); }

void TRVProgressDialog::setI64InversePosition(qint64 value)
{
    // The same count-down for the 64-bit range, measured against the stored maximum.
    i64PositionValue = i64MaxValue - value;
    apply64();
}

void TRVProgressDialog::apply64()
{
    // The bar is put back to 0..100 here, replacing any int range set with setMin or setMax. With
    // a zero maximum or an empty span, the position is left as it was.
    pgbOverall->setRange(0, 100);
    if (i64MaxValue == 0 || i64MaxValue == i64MinValue)
        return;
    // 128-bit product: a position times 100 must not overflow near the 64-bit limit.
    const __int128 span = __int128(i64MaxValue) - i64MinValue;
    const __int128 done = __int128(i64PositionValue) - i64MinValue;
    // Example: min 0, max 4000000000000000000 and position 1000000000000000000 give 25, although
    // done times 100 is 1e20. A position beyond the range gives a value outside 0..100, which is
    // clamped on the next line.
    const __int128 percent = done * 100 / span;
    setPosition(int(percent < 0 ? 0 : percent > 100 ? 100 : percent));
}

void TRVProgressDialog::restartEstimate()
{
    // Resets only the clock and the text; the bar's position is left to the caller.
    fStartTime = m_clock();
    lblEstTimeRemaining->setText(estimateString("StrInconnu", "<unknown>"));
}

QString TRVProgressDialog::estimateText() const
{
    return lblEstTimeRemaining->text();
}

void TRVProgressDialog::updateEstimate()
{
    const QDateTime now = m_clock();
    // Without a start time (window not yet shown) or with no time elapsed, there is nothing to
    // divide, and the previous text stays.
    if (!fStartTime.isValid() || now == fStartTime)
        return;
    const int done = pgbOverall->value() - pgbOverall->minimum();
    const int left = pgbOverall->maximum() - pgbOverall->value();
    // Nothing done yet, or a position below the minimum: no rate can be measured.
    if (done <= 0) {
        lblEstTimeRemaining->setText(estimateString("StrInconnu", "<unknown>"));
        return;
    }
    const double elapsedDays = double(fStartTime.msecsTo(now)) / 86400000.0;
    // Time per unit done, times the units left. Example: 10 s elapsed with the bar at 20 of 0..100
    // gives 0.5 s per unit; 80 units are left, so 40 s, shown as "40 seconds".
    lblEstTimeRemaining->setText(timeLeftText(elapsedDays / done * left));
}

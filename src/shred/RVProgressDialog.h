#pragma once
// A small non-modal progress window: a bar showing a 64-bit range as a percentage, an
// estimate of the time left, an optional status line cut with "..." to fit, and a cancel
// button. The window never closes itself and has no close button; the cancel button (or
// Escape) only sets Cancel and greys itself, and the caller notices Cancel when it next
// looks and frees the window.
//
// The caller feeds it from the GUI thread (a worker's queued signals); the window never
// runs the event loop itself.
#include <QDateTime>
#include <QDialog>
#include <QLabel>

#include <functional>

class QFrame;
class QProgressBar;
class QPushButton;

// A label that shows its text cut with "..." at the end when it is wider than the label.
// text() keeps the whole text.
class TRVTruncatingLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The text as painted for a label 'width' pixels wide.
    static QString truncated(const QString &text, const QFontMetrics &metrics, int width);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The estimate's text for 'daysLeft' (a time in days): days and hours, hours and minutes,
// minutes and seconds, or seconds, whichever is the first that is not zero.
QString timeLeftText(double daysLeft);

class TRVProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TRVProgressDialog(QWidget *parent = nullptr);

    void setTitle(const QString &title) { setWindowTitle(title); }
    QString title() const { return windowTitle(); }

    bool showTimeRemaining() const { return fShowTimeRemaining; }
    void setShowTimeRemaining(bool show);
    bool showStatusText() const { return fShowStatusText; }
    void setShowStatusText(bool show);
    QString statusText() const;
    void setStatusText(const QString &text);

    // The bar's own range (0..100 once a 64-bit range is set).
    int minimum() const;
    int maximum() const;
    int position() const;
    void setMin(int value);
    void setMax(int value);
    void setPosition(int value);
    void setInversePosition(int value);

    // Range and position in the caller's units, shown as a percentage.
    qint64 i64Min() const { return i64MinValue; }
    qint64 i64Max() const { return i64MaxValue; }
    qint64 i64Position() const { return i64PositionValue; }
    void setI64Min(qint64 value);
    void setI64Max(qint64 value);
    void setI64Position(qint64 value);
    void setI64InversePosition(qint64 value);

    // Starts the time estimate again from now (a new file in a window that follows several).
    void restartEstimate();
    QString estimateText() const;

    // Where "now" comes from (tests give a fixed clock).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    bool Cancel = false;

signals:
    void cancelRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormCreate();
    void pbCancelClick();
    void apply64();
    void updateEstimate();

    QFrame *pnlProgressBar = nullptr;
    QProgressBar *pgbOverall = nullptr;
    QPushButton *pbCancel = nullptr;
    QFrame *pnlStatusText = nullptr;
    TRVTruncatingLabel *lblStatus = nullptr;
    QLabel *lblEstTimeRemainText = nullptr;
    QLabel *lblEstTimeRemaining = nullptr;
    bool fShowStatusText = true;
    qint64 i64MinValue = 0;
    qint64 i64MaxValue = 0;
    qint64 i64PositionValue = 0;
    bool fShowTimeRemaining = false;
    QDateTime fStartTime;
    std::function<QDateTime()> m_clock;
};

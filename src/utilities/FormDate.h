#pragma once
// Date information: a modal window showing, for today or a chosen date, the date in words,
// its day of the year, ISO week and quarter. A date is chosen in the calendar box or by
// typing a day number of the current year (Enter). GUI thread only.
#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;

class TFormDate : public QDialog
{
    Q_OBJECT
public:
    // 'now' is the moment the window opens with (tests give a fixed one).
    explicit TFormDate(QWidget *parent = nullptr, const QDateTime &now = QDateTime::currentDateTime());

    QDateTime shownDate() const { return m_shown; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void display();
    void DateTimePickerChange(const QDate &date);
    void NumJourEditEnter();

    QDateTime m_now;
    QDateTime m_shown;
    int m_rememberedDay = 1;

    QLabel *LabelAujourdhui = nullptr;
    QLineEdit *EditToday = nullptr;
    QDateEdit *DateTimePicker = nullptr;
    QSpinBox *NumJourEdit = nullptr;
    QLabel *LabelNumweek = nullptr;
    QLabel *LabelNumtrim = nullptr;
};

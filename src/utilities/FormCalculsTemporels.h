#pragma once
// Time calculations: three calculators in one scrolling page — a date and time moved by days,
// hours, minutes and seconds; the years, months and days between a date and today; the same
// between two dates. Not modal; deletes itself when closed. GUI thread only.
#include <QWidget>

class QAbstractButton;
class QDateEdit;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

class TFormCalculsTemporels : public QWidget
{
    Q_OBJECT
public:
    explicit TFormCalculsTemporels(QWidget *mainWindow);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct AmountRow
    {
        QSpinBox *amount = nullptr;
        QAbstractButton *plus = nullptr;
        QAbstractButton *minus = nullptr;
    };

    QWidget *buildMoveSection();
    QWidget *buildAgeSection();
    QWidget *buildDifferenceSection();
    AmountRow addAmountRow(QGridLayout *grid, int row, const char *label, const QString &caption,
                           const char *amount, const char *plus, const char *minus, const char *clear);
    QDateEdit *dateBox(const char *name);
    QLineEdit *resultField(const char *name);
    void FormCreate();
    void ButtonCalculClick();
    void BtnCalculAgeClick();
    void BtnCalculDiffClick();
    void showDifference(const QDate &a, const QDate &b, QLineEdit *field);
    bool ScrollBoxMouseWheel(QWheelEvent *event);

    QWidget *m_mainWindow;
    QString m_datePattern = QStringLiteral("dd/MM/yyyy");
    bool m_placed = false;

    QScrollArea *ScrollBox = nullptr;
    QDateTimeEdit *DateTimeDepart = nullptr;
    AmountRow m_days, m_hours, m_minutes, m_seconds;
    QLineEdit *LabelResultatText1 = nullptr;
    QDateEdit *DateBirthday = nullptr;
    QLineEdit *LabelResultatText2 = nullptr;
    QDateEdit *DateInf = nullptr;
    QDateEdit *DateSup = nullptr;
    QLineEdit *LabelResultatText3 = nullptr;
};

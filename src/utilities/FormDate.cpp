/*
 * Runs the modal date-information window. m_now is fixed at construction and gives the year for
 * typed day numbers, while m_shown is the date being displayed. A date picked in the calendar box
 * (dateChanged) or a day number confirmed with Enter (caught by the event filter) updates m_shown,
 * and display then refills the date text, day number, ISO week and quarter. m_rememberedDay keeps
 * the last accepted day number and is restored when a typed number gives an invalid date.
 */
#include "FormDate.h"

#include "DateCalculations.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "UtilityWindow.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using utilwin::named;

namespace {

const QString kSection = QStringLiteral("FormDate");
const QString kDefaultPattern = QStringLiteral("dddd d mmmm yyyy");

} // namespace

// The window opens showing the moment it was given.
TFormDate::TFormDate(QWidget *parent, const QDateTime &now) : QDialog(parent), m_now(now), m_shown(now)
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Date du jour"));
    buildLayout();
    applyWindowTexts(appLanguageFile(), this, kSection, kSection);
    if (const QString title = utilwin::text(kSection, "FormDate.Caption"); !title.isEmpty())
        setWindowTitle(title);
}

void TFormDate::buildLayout()
{
    LabelAujourdhui = named(new QLabel(QStringLiteral("Aujourd'hui :")), "LabelAujourdhui");
    EditToday = named(new QLineEdit, "EditToday");
    EditToday->setReadOnly(true);
    EditToday->setMinimumWidth(320);
    // The picker's first date is set before dateChanged is connected, so building it triggers no
    // change.
    DateTimePicker = named(new QDateEdit(m_now.date()), "DateTimePicker");
    DateTimePicker->setLocale(AppFormatSettings().locale);
    DateTimePicker->setDisplayFormat(QStringLiteral("dddd d MMMM yyyy"));
    DateTimePicker->setCalendarPopup(true);
    DateTimePicker->calendarWidget()->setLocale(AppFormatSettings().locale);
    DateTimePicker->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    connect(DateTimePicker, &QDateEdit::dateChanged, this, &TFormDate::DateTimePickerChange);
    // Any number may be typed; the window's own rule refuses those outside 1–365 on Enter.
    NumJourEdit = named(new QSpinBox, "NumJourEdit");
    NumJourEdit->setRange(0, 999);
    NumJourEdit->setToolTip(QStringLiteral("1 - 365"));
    NumJourEdit->installEventFilter(this);
    LabelNumweek = named(new QLabel, "LabelNumweek");
    LabelNumtrim = named(new QLabel, "LabelNumtrim");

    auto *form = new QFormLayout(this);
    form->addRow(LabelAujourdhui, EditToday);
    form->addRow(QString(), DateTimePicker);
    form->addRow(named(new QLabel(QStringLiteral("Numéro du jour dans l'année :")), "LabelNumjour"), NumJourEdit);
    form->addRow(named(new QLabel(QStringLiteral("Numéro de la semaine :")), "LabelNumSemaine"), LabelNumweek);
    form->addRow(named(new QLabel(QStringLiteral("Numéro du trimestre :")), "LabelTrimestre"), LabelNumtrim);
}

void TFormDate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each show resets the remembered day to the day of the date currently shown.
    m_rememberedDay = datecalc::dayOfYear(m_shown.date());
    display();
    // The window's activation gives the focus again and selects the whole text: put the
    // caret back at the end once that has happened.
    QMetaObject::invokeMethod(this, [this] { EditToday->end(false); }, Qt::QueuedConnection);
}

void TFormDate::display()
{
    // The date pattern comes from the language file and falls back to kDefaultPattern.
    const QString pattern = utilwin::text(kSection, "StrFormatDeLaDate", kDefaultPattern);
    const QDate date = m_shown.date();
    EditToday->setText(datecalc::capitalized(datecalc::formatDate(m_shown, pattern, AppFormatSettings().locale)));
    NumJourEdit->setValue(datecalc::dayOfYear(date));
    LabelNumweek->setText(QString::number(datecalc::isoWeek(date)));
    LabelNumtrim->setText(QString::number(datecalc::quarter(date)));
    EditToday->setFocus();
    EditToday->end(false);
}

void TFormDate::DateTimePickerChange(const QDate &date)
{
    // Only the date is replaced; the time of day already shown is kept.
    m_shown = QDateTime(date, m_shown.time());
    // Once another date is chosen, the label switches to the StrDate text, keeping its current
    // text if that key is missing.
    LabelAujourdhui->setText(utilwin::text(kSection, "StrDate", LabelAujourdhui->text()));
    display();
}

void TFormDate::NumJourEditEnter()
{
    // Commits any text still being typed so value() reflects it.
    NumJourEdit->interpretText();
    const int day = NumJourEdit->value();
    // The year always comes from m_now, not from the date shown, so for example 32 is looked up in
    // the opening year even after the calendar moved to another year.
    const QDate date = datecalc::dateOfDayNumber(m_now.date().year(), day);
    if (!date.isValid()) {
        NumJourEdit->setValue(m_rememberedDay);
        return;
    }
    m_rememberedDay = day;
    m_shown = QDateTime(date, m_shown.time());
    LabelAujourdhui->setText(utilwin::text(kSection, "StrDate", LabelAujourdhui->text()));
    // The calendar box follows, without counting as a choice of its own.
    const QSignalBlocker quiet(DateTimePicker);
    DateTimePicker->setDate(date);
    display();
}

bool TFormDate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == NumJourEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            NumJourEditEnter();
            // Consuming Enter keeps it from reaching the spin box and the dialog's own Enter
            // handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

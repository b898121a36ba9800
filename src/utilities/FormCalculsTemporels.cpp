/*
 * Builds the time-calculations window. The constructor stacks three grid sections and three note
 * labels in one page inside a scroll area, then FormCreate applies the language-file texts and
 * hides any note left empty. Each amount row is a spin box plus exclusive +/- buttons;
 * ButtonCalculClick turns the four rows into datecalc amounts and applies them to the start
 * date-time. The age and difference buttons both go through showDifference, each with its own pair
 * of dates. showEvent resets every sign to plus and centres the window on its first show, and the
 * event filter turns wheel turns over the page into scroll-bar steps.
 */
#include "FormCalculsTemporels.h"

#include "DateCalculations.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "UtilityWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using utilwin::named;

namespace {

const QString kSection = QStringLiteral("FormCalculsTemporels");

QLabel *heading(const QString &text, const char *name)
{
    auto *label = named(new QLabel(text), name);
    label->setStyleSheet(QStringLiteral("font-weight: bold; border-bottom: 1px solid palette(mid); padding-top: 10px;"));
    return label;
}

QLabel *note(const char *name)
{
    auto *label = named(new QLabel, name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TFormCalculsTemporels::TFormCalculsTemporels(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window), m_mainWindow(mainWindow)
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Calculs temporels"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Only codes 0 and 1 replace the dd/MM/yyyy default; text that is not a number converts to 0
    // and so selects language 0. This must happen before the sections are built, because dateBox
    // and buildMoveSection copy m_datePattern into their display formats.
    const int codeLang = appText(QStringLiteral("FenetrePrincipale"), QStringLiteral("StrCodeLang")).toInt();
    if (codeLang == 0 || codeLang == 1)
        m_datePattern = datecalc::datePatternOfLanguage(codeLang);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("ScrollPage"));
    auto *column = new QVBoxLayout(page);
    column->addWidget(buildMoveSection());
    // The Memo1–Memo3 object names are what FormCreate looks up with findChild to fill and show or
    // hide these notes.
    column->addWidget(note("Memo1"));
    column->addWidget(heading(QStringLiteral("Âge"), "LineSeparatriceA"));
    column->addWidget(buildAgeSection());
    column->addWidget(note("Memo2"));
    column->addWidget(heading(QStringLiteral("Durée entre 2 dates"), "LineSeparatriceB"));
    column->addWidget(buildDifferenceSection());
    column->addWidget(note("Memo3"));
    column->addStretch();
    ScrollBox = named(new QScrollArea, "ScrollBox");
    ScrollBox->setWidget(page);
    ScrollBox->setWidgetResizable(true);
    // Both the viewport and the page are watched because eventFilter accepts wheel events from
    // exactly these two objects; wheel events that a child box leaves unaccepted propagate up to
    // the page.
    ScrollBox->viewport()->installEventFilter(this);
    page->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox);
    resize(620, 560);
    // Runs last, because applyWindowTexts and the findChild lookups need every named child to
    // exist already.
    FormCreate();
}

QDateEdit *TFormCalculsTemporels::dateBox(const char *name)
{
    // Each date box starts on today, shows the pattern chosen from the language code, and gets a
    // Monday-first calendar with ISO week numbers in the application's locale.
    auto *box = named(new QDateEdit(QDate::currentDate()), name);
    box->setDisplayFormat(m_datePattern);
    box->setCalendarPopup(true);
    QCalendarWidget *calendar = box->calendarWidget();
    calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setLocale(AppFormatSettings().locale);
    return box;
}

QLineEdit *TFormCalculsTemporels::resultField(const char *name)
{
    auto *field = named(new QLineEdit, name);
    field->setReadOnly(true);
    return field;
}

TFormCalculsTemporels::AmountRow TFormCalculsTemporels::addAmountRow(QGridLayout *grid, int row, const char *label,
    const QString &caption, const char *amount, const char *plus, const char *minus, const char *clear)
{
    AmountRow r;
    r.amount = named(new QSpinBox, amount);
    // The amount is never negative; the direction comes only from the sign buttons.
    r.amount->setRange(0, 999999);
    auto *plusButton = named(new QToolButton, plus);
    auto *minusButton = named(new QToolButton, minus);
    plusButton->setText(QStringLiteral("+"));
    minusButton->setText(QStringLiteral("-"));
    // A QButtonGroup is exclusive by default, so once either sign is checked exactly one stays
    // checked; until showEvent or a clear checks plus, neither is checked and the row counts as
    // adding.
    auto *signs = new QButtonGroup(this);
    for (QToolButton *b : {plusButton, minusButton}) {
        b->setCheckable(true);
        b->setMinimumWidth(28);
        signs->addButton(b);
    }
    r.plus = plusButton;
    r.minus = minusButton;
    auto *clearButton = named(new QPushButton(QStringLiteral("Effacer")), clear);
    // The row's widget pointers are captured by value. Clearing resets the amount to 0 and the
    // sign to plus, then recalculates at once so the result reflects the cleared row.
    const AmountRow copy = r;
    connect(clearButton, &QPushButton::clicked, this, [this, copy] {
        copy.amount->setValue(0);
        copy.plus->setChecked(true);
        ButtonCalculClick();
    });
    grid->addWidget(named(new QLabel(caption), label), row, 0);
    grid->addWidget(r.amount, row, 1);
    grid->addWidget(plusButton, row, 2);
    grid->addWidget(minusButton, row, 3);
    grid->addWidget(clearButton, row, 4);
    return r;
}

QWidget *TFormCalculsTemporels::buildMoveSection()
{
    auto *section = new QWidget;
    auto *grid = new QGridLayout(section);
    // The start point opens on the current date and time and shows the language's date pattern
    // followed by " HH:mm:ss".
    DateTimeDepart = named(new QDateTimeEdit(QDateTime::currentDateTime()), "DateTimeDepart");
    DateTimeDepart->setDisplayFormat(m_datePattern + QStringLiteral(" HH:mm:ss"));
    DateTimeDepart->setCalendarPopup(true);
    DateTimeDepart->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    DateTimeDepart->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    grid->addWidget(named(new QLabel(QStringLiteral("Date heure postulat de départ")), "LabelDepart"), 0, 0);
    grid->addWidget(DateTimeDepart, 0, 1, 1, 4);
    grid->addWidget(heading(QStringLiteral("Paramètres de modification"), "LabelModification"), 1, 0, 1, 5);
    m_days = addAmountRow(grid, 2, "LabelModifJours", QStringLiteral("Ajouter ou retrancher un nombre de jours"),
                          "NBjours", "JoursPlus", "JoursMoins", "JoursEffacer");
    m_hours = addAmountRow(grid, 3, "LabelModifHeures", QStringLiteral("Ajouter ou retrancher un nombre d'heures"),
                           "NBheures", "Heuresplus", "HeuresMoins", "HeuresEffacer");
    m_minutes = addAmountRow(grid, 4, "LabelModifMinutes", QStringLiteral("Ajouter ou retrancher un nombre de minutes"),
                             "NBminutes", "MinutesPlus", "MinutesMoins", "MinutesEffacer");
    m_seconds = addAmountRow(grid, 5, "LabelModifSecondes", QStringLiteral("Ajouter ou retrancher un nombre de secondes"),
                             "NBsecondes", "SecondesPlus", "SecondesMoins", "SecondesEffacer");
    auto *calcul = named(new QPushButton(QStringLiteral("Calcul")), "ButtonCalcul");
    connect(calcul, &QPushButton::clicked, this, &TFormCalculsTemporels::ButtonCalculClick);
    grid->addWidget(calcul, 6, 4);
    LabelResultatText1 = resultField("LabelResultatText1");
    LabelResultatText1->setText(QStringLiteral("..."));
    grid->addWidget(named(new QLabel(QStringLiteral("Résultat : ")), "LabelResultat"), 7, 0);
    grid->addWidget(LabelResultatText1, 7, 1, 1, 4);
    grid->setColumnStretch(0, 1);
    return section;
}

QWidget *TFormCalculsTemporels::buildAgeSection()
{
    auto *section = new QWidget;
    auto *grid = new QGridLayout(section);
    DateBirthday = dateBox("DateBirthday");
    auto *calcul = named(new QPushButton(QStringLiteral("Calcul")), "BtnCalculAge");
    connect(calcul, &QPushButton::clicked, this, &TFormCalculsTemporels::BtnCalculAgeClick);
    LabelResultatText2 = resultField("LabelResultatText2");
    grid->addWidget(named(new QLabel(QStringLiteral("Date anniversaire (ou prochaine réunion par exemple)")), "LabelDateAnniversaire"), 0, 0);
    grid->addWidget(DateBirthday, 0, 1);
    grid->addWidget(calcul, 0, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Résultat")), "LabelAge"), 1, 0);
    grid->addWidget(LabelResultatText2, 1, 1, 1, 2);
    grid->setColumnStretch(0, 1);
    return section;
}

QWidget *TFormCalculsTemporels::buildDifferenceSection()
{
    auto *section = new QWidget;
    auto *grid = new QGridLayout(section);
    DateInf = dateBox("DateInf");
    DateSup = dateBox("DateSup");
    auto *calcul = named(new QPushButton(QStringLiteral("Calcul")), "BtnCalculDiff");
    connect(calcul, &QPushButton::clicked, this, &TFormCalculsTemporels::BtnCalculDiffClick);
    LabelResultatText3 = resultField("LabelResultatText3");
    grid->addWidget(named(new QLabel(QStringLiteral("Date inférieure")), "LabelDateInf"), 0, 0);
    grid->addWidget(DateInf, 0, 1);
    grid->addWidget(named(new QLabel(QStringLiteral("Date supérieure")), "LabelDateSup"), 1, 0);
    grid->addWidget(DateSup, 1, 1);
    grid->addWidget(calcul, 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Résultat")), "LabelDifference"), 2, 0);
    grid->addWidget(LabelResultatText3, 2, 1, 1, 2);
    grid->setColumnStretch(0, 1);
    return section;
}

void TFormCalculsTemporels::FormCreate()
{
    applyWindowTexts(appLanguageFile(), this, kSection, kSection);
    // A title from the language file replaces the French default only when it is non-empty.
    if (const QString title = utilwin::text(kSection, "FormCalculsTemporels.Caption"); !title.isEmpty())
        setWindowTitle(title);
    for (const char *memo : {"Memo1", "Memo2", "Memo3"}) {
        auto *label = findChild<QLabel *>(QLatin1String(memo));
        const QByteArray key = "FormCalculsTemporels." + QByteArray(memo) + ".Lines";
        // Each note's text comes from the key "FormCalculsTemporels.MemoN.Lines" after
        // unescapeNote, and the label is hidden when that text is empty, so a missing key shows no
        // blank gap.
        label->setText(datecalc::unescapeNote(utilwin::text(kSection, key.constData())));
        label->setVisible(!label->text().isEmpty());
    }
}

void TFormCalculsTemporels::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every show puts each row back to plus, but the amounts typed earlier are kept.
    for (const AmountRow *row : {&m_days, &m_hours, &m_minutes, &m_seconds})
        row->plus->setChecked(true);
    // Centring happens only on the first show, so a window the user moved stays where it is when
    // it is shown again.
    if (!m_placed) {
        m_placed = true;
        utilwin::centreOn(this, m_mainWindow);
    }
}

void TFormCalculsTemporels::ButtonCalculClick()
{
    const auto amount = [](const AmountRow &r) {
        // The direction is positive unless minus is checked, so a row with neither button checked
        // adds its amount.
        return datecalc::TimeAmount{r.amount->value(), !r.minus->isChecked()};
    };
    const datecalc::TimeAmounts amounts{amount(m_days), amount(m_hours), amount(m_minutes), amount(m_seconds)};
    const std::optional<QDateTime> result = datecalc::applyAmounts(DateTimeDepart->dateTime(), amounts);
    // When applyAmounts gives no result, the previous text ("..." at first) stays in the field.
    if (!result)
        return;
    LabelResultatText1->setText(datecalc::formatDate(*result, QStringLiteral("dddd d mmmm yyyy hh:nn:ss"), AppFormatSettings().locale));
}

void TFormCalculsTemporels::showDifference(const QDate &a, const QDate &b, QLineEdit *field)
{
    // The singular and plural words for year, month and day come from the language file and are
    // handed to differenceText with the years, months and days from a to b.
    const datecalc::DifferenceWords words{utilwin::text(kSection, "StrAn"), utilwin::text(kSection, "StrAns"),
                                          utilwin::text(kSection, "StrMois"), utilwin::text(kSection, "StrJr"),
                                          utilwin::text(kSection, "StrJrs")};
    const QString text = datecalc::differenceText(datecalc::yearsMonthsDays(a, b), words);
    // A blank or whitespace-only result leaves the field's earlier text untouched.
    if (!text.trimmed().isEmpty())
        field->setText(text);
}

void TFormCalculsTemporels::BtnCalculAgeClick()
{
    // The birthday is the earlier date and today the later one.
    showDifference(DateBirthday->date(), QDate::currentDate(), LabelResultatText2);
}

void TFormCalculsTemporels::BtnCalculDiffClick()
{
    showDifference(DateInf->date(), DateSup->date(), LabelResultatText3);
}

// The wheel over the page itself (not over a box that takes the wheel for its value) scrolls
// two lines per line of the system's setting, horizontally with Shift held.
bool TFormCalculsTemporels::ScrollBoxMouseWheel(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // The vertical delta is preferred and the horizontal one is used only when it is zero. Integer
    // division by 120 per notch means partial deltas below one notch give 0, return false, and the
    // event goes on unfiltered.
    const int notches = (delta.y() != 0 ? delta.y() : delta.x()) / QWheelEvent::DefaultDeltasPerStep;
    if (notches == 0)
        return false;
    const bool horizontal = event->modifiers() & Qt::ShiftModifier;
    QScrollBar *bar = horizontal ? ScrollBox->horizontalScrollBar() : ScrollBox->verticalScrollBar();
    // For example, one notch up (y = 120) with the system set to 3 lines gives 1 notch and 6
    // single steps up; Shift sends the same steps to the horizontal bar.
    const int lines = 2 * QApplication::wheelScrollLines() * std::abs(notches);
    for (int i = 0; i < lines; ++i)
        bar->triggerAction(notches > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
    return true;
}

bool TFormCalculsTemporels::eventFilter(QObject *watched, QEvent *event)
{
    // Any other event, or a wheel over another object, goes to the base class unchanged.
    if (event->type() == QEvent::Wheel && (watched == ScrollBox->viewport() || watched == ScrollBox->widget()))
        return ScrollBoxMouseWheel(static_cast<QWheelEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

/*
 * Dates a fixed selection from one dialog: the pickers start on the first item's modification
 * time, and the Ok button asks a question naming the chosen moment. It then passes each item in
 * list order to applyItemDate and turns every refusal into one line of a single warning. Declining
 * the question closes the dialog as cancelled. The dialog is accepted once every item has been
 * tried, whether or not some refused.
 */
#include "FormDateHeure.h"
#include "ItemMessages.h"

#include "DateCalculations.h"
#include "FileDates.h"
#include "FileStatus.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "UtilityWindow.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

using utilwin::named;

namespace {

const QString kSection = QStringLiteral("FormDateHeure");

QString text(const char *key, const QString &fallback)
{
    return utilwin::text(kSection, key, fallback);
}

// The modification time the main list shows for the item, or now when it has gone.
QDateTime listedTime(const SelectionList &items)
{
    rv::platform::NodeStat st;
    // An empty selection, or a first item that cannot be examined, gives the current moment;
    // otherwise the result is the whole seconds of its modification time, read as local time.
    if (items.isEmpty() || !rv::platform::statPath(items.first().native(), st))
        return QDateTime::currentDateTime();
    return QDateTime::fromSecsSinceEpoch(st.mtimeSec);
}

} // namespace

TFormDateHeure::TFormDateHeure(QWidget *parent, SelectionList items)
    : QDialog(parent), m_items(std::move(items)), m_initial(listedTime(m_items))
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Date et heure"));
    buildLayout();
    // Runs after buildLayout so that the named widgets exist when the language file's texts are
    // applied to them. The caption replaces the built-in title only when the file has one.
    applyWindowTexts(appLanguageFile(), this, kSection, kSection);
    if (const QString title = text("FormDateHeure.Caption", {}); !title.isEmpty())
        setWindowTitle(title);
    setFixedSize(sizeHint());
}

void TFormDateHeure::buildLayout()
{
    Label1 = named(new QLabel(QStringLiteral("Modifiez à votre convenance")), "Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    LabelAvertissement = named(new QLabel(QStringLiteral(
        "Attention\u00a0: si un dossier se trouve dans la sélection, sa date ou/et son heure sera modifiée "
        "mais pas son contenu. La date de création ne peut pas être changée ici.")), "LabelAvertissement");
    LabelAvertissement->setWordWrap(true);
    LabelAvertissement->setStyleSheet(QStringLiteral("color: red;"));
    EditDate = named(new QDateEdit, "EditDate");
    EditDate->setCalendarPopup(true);
    EditDate->setLocale(AppFormatSettings().locale);
    EditDate->calendarWidget()->setLocale(AppFormatSettings().locale);
    EditHeure = named(new QTimeEdit, "EditHeure");
    BitBtnNow = named(new QPushButton(QStringLiteral("&Maintenant")), "BitBtnNow");
    BitBtnNow->setToolTip(QStringLiteral("Utiliser la date du jour et l'heure actuelle"));
    BitBtnOk = named(new QPushButton(QStringLiteral("&Ok")), "BitBtnOk");
    BitBtnOk->setDefault(true);
    BitBtnAbandon = named(new QPushButton(QStringLiteral("&Abandonner")), "BitBtnAbandon");
    connect(BitBtnNow, &QPushButton::clicked, this, &TFormDateHeure::BitBtnNowClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormDateHeure::BitBtnOkClick);
    connect(BitBtnAbandon, &QPushButton::clicked, this, &QDialog::reject);

    auto *pickers = new QHBoxLayout;
    pickers->addWidget(EditDate, 1);
    pickers->addWidget(EditHeure);
    pickers->addWidget(BitBtnNow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnAbandon);
    auto *column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(LabelAvertissement);
    column->addLayout(pickers);
    column->addLayout(buttons);
    setMinimumWidth(460);
    LabelAvertissement->setMinimumWidth(440);
}

void TFormDateHeure::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred after the base class has shown the window. The pickers are refilled from m_initial
    // on every show, so a dialog shown again starts from the item's time, not from earlier edits.
    utilwin::centreOn(this, parentWidget());
    EditDate->setDate(m_initial.date());
    EditHeure->setTime(m_initial.time());
    // The date pattern comes from the language file, with dd/MM/yyyy when it has none; the time
    // always shows seconds.
    EditDate->setDisplayFormat(text("StrFormatDeLaDate", QStringLiteral("dd/MM/yyyy")));
    EditHeure->setDisplayFormat(QStringLiteral("HH:mm:ss"));
}

QDateTime TFormDateHeure::chosenMoment() const
{
    return QDateTime(EditDate->date(), EditHeure->time());
}

void TFormDateHeure::BitBtnNowClick()
{
    const QDateTime now = QDateTime::currentDateTime();
    EditDate->setDate(now.date());
    EditHeure->setTime(now.time());
}

QString TFormDateHeure::question(const QDateTime &when) const
{
    const QLocale &locale = AppFormatSettings().locale;
    // The date part uses the language file's pattern and the time part a fixed one, both formatted
    // by datecalc::formatDate with the application's locale.
    return text("StrOkPourAppliquer", QStringLiteral("Appliquer la date du")) + QLatin1Char(' ')
        + datecalc::formatDate(when, text("StrFormatDateHeure", QStringLiteral("dddd d mmmm yyyy")), locale)
        + datecalc::formatDate(when, QStringLiteral(", h\"h\"mm:ss "), locale)
        + text("StrALaSelection", QStringLiteral("à la sélection\u00a0?"));
}

QString TFormDateHeure::applyTo(const SelectionItem &item, const QDateTime &when) const
{
    const DateResult result = applyItemDate(item.native(), when);
    // Only a non-empty system reason is added, in parentheses after the path; Missing never
    // carries one.
    const QString reason = result.reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(result.reason);
    switch (result.outcome) {
    case DateOutcome::Done:
        return {};
    case DateOutcome::FileRefused:
        return text("StrOperationImpossible", QStringLiteral("Impossible de changer la date du fichier"))
            + QLatin1Char(' ') + item.path + reason;
    case DateOutcome::FolderRefused:
        return text("StrDirError", QStringLiteral("Impossible de changer les dates du dossier"))
            + QLatin1Char(' ') + item.path + reason;
    case DateOutcome::Missing:
        return text("StrObjet", QStringLiteral("L'élément «\u00a0")) + item.path
            + text("StrIntrouvable", QStringLiteral("\u00a0» est introuvable."));
    }
    // Reached only for a value outside the enum's four cases.
    return {};
}

void TFormDateHeure::BitBtnOkClick()
{
    const QDateTime when = chosenMoment();
    // Declining does not return to the pickers: the whole dialog is rejected.
    if (!utilwin::prompts().ask(this, question(when))) {
        reject();
        return;
    }
    QStringList messages;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Every item is tried even after a refusal, so one failing item does not keep the others from
    // taking the date.
    for (const SelectionItem &item : m_items) {
        if (const QString message = applyTo(item, when); !message.isEmpty())
            messages.append(message);
    }
    // The cursor is restored before the warning so the message box does not show the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!messages.isEmpty())
        utilwin::prompts().tell(this, QMessageBox::Warning, itemLinesMessage(messages));
    accept();
}

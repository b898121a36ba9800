/*
 * Runs a calculator dialog on top of a CalculatorEngine: each button click and recognised key goes
 * to the engine, and refresh() then copies the engine's display, or the language file's error
 * text, into the read-only line edit and shows "M" while memory is held. The engine and the
 * decimal-point button both take the program's decimal separator, so the button shows what the
 * engine types. Keys the engine does not take fall through to QDialog, which is how Escape closes
 * the window.
 */
#include "RVCalculator.h"

#include "Formatting.h"
#include "UtilityWindow.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using utilwin::named;
using Key = CalculatorEngine::Key;

namespace {

const QString kSection = QStringLiteral("FormCalculsTemporels");

struct KeyButton
{
    const char *text;
    Key key;
    int row;
    int column;
};

} // namespace

RVCalculator::RVCalculator(QWidget *parent)
    : QDialog(parent), m_engine(AppFormatSettings().decimalSeparator)
{
    setObjectName(QStringLiteral("RVCalculator"));
    setWindowTitle(utilwin::text(kSection, "StrCalculatrice", QStringLiteral("Calculatrice")));
    EditAffichage = named(new QLineEdit, "EditAffichage");
    EditAffichage->setReadOnly(true);
    EditAffichage->setAlignment(Qt::AlignRight);
    // Neither the display nor any button takes focus, so every key press reaches keyPressEvent
    // rather than activating a focused widget.
    EditAffichage->setFocusPolicy(Qt::NoFocus);
    QFont big = EditAffichage->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    EditAffichage->setFont(big);
    LabelMemoire = named(new QLabel, "LabelMemoire");
    // A fixed width keeps the display from shifting when the "M" appears or disappears.
    LabelMemoire->setFixedWidth(20);

    static const KeyButton buttons[] = {
        {"MC", Key::MemoryClear, 0, 0}, {"MR", Key::MemoryRecall, 0, 1}, {"MS", Key::MemoryStore, 0, 2},
        {"M+", Key::MemoryAdd, 0, 3}, {"M−", Key::MemorySubtract, 0, 4},
        {"←", Key::Backspace, 1, 0}, {"CE", Key::ClearEntry, 1, 1}, {"C", Key::Clear, 1, 2},
        {"±", Key::Sign, 1, 3}, {"%", Key::Percent, 1, 4},
        {"7", Key::Digit7, 2, 0}, {"8", Key::Digit8, 2, 1}, {"9", Key::Digit9, 2, 2}, {"÷", Key::Divide, 2, 3},
        {"4", Key::Digit4, 3, 0}, {"5", Key::Digit5, 3, 1}, {"6", Key::Digit6, 3, 2}, {"×", Key::Multiply, 3, 3},
        {"1", Key::Digit1, 4, 0}, {"2", Key::Digit2, 4, 1}, {"3", Key::Digit3, 4, 2}, {"−", Key::Subtract, 4, 3},
        {"0", Key::Digit0, 5, 0}, {",", Key::Point, 5, 2}, {"+", Key::Add, 5, 3},
    };
    auto *grid = new QGridLayout;
    for (const KeyButton &entry : buttons) {
        QString text = QString::fromUtf8(entry.text);
        if (entry.key == Key::Point)
            text = QString(AppFormatSettings().decimalSeparator);
        auto *button = new QPushButton(text);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(48, 36);
        connect(button, &QPushButton::clicked, this, [this, key = entry.key] { press(key); });
        // The 0 key spans columns 0 and 1, which is why the point sits at column 2 of row 5.
        grid->addWidget(button, entry.row, entry.column, 1, entry.key == Key::Digit0 ? 2 : 1);
    }
    auto *equals = new QPushButton(QStringLiteral("="));
    equals->setFocusPolicy(Qt::NoFocus);
    equals->setMinimumWidth(48);
    equals->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(equals, &QPushButton::clicked, this, [this] { press(Key::Equals); });
    // The = button fills column 4 from row 2 down through row 5, beside the digit and operator
    // rows.
    grid->addWidget(equals, 2, 4, 4, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(LabelMemoire);
    top->addWidget(EditAffichage);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    // The dialog takes the size of its contents and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Shows the engine's starting state before the dialog is first displayed.
    refresh();
}

QString RVCalculator::displayText() const
{
    return EditAffichage->text();
}

void RVCalculator::press(Key key)
{
    m_engine.press(key);
    refresh();
}

void RVCalculator::refresh()
{
    EditAffichage->setText(m_engine.isError() ? utilwin::text(kSection, "StrErreurCalcul", QStringLiteral("Erreur"))
                                              : m_engine.display());
    LabelMemoire->setText(m_engine.hasMemory() ? QStringLiteral("M") : QString());
}

void RVCalculator::keyPressEvent(QKeyEvent *event)
{
    QChar c;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: c = QLatin1Char('\r'); break;
    case Qt::Key_Backspace: c = QLatin1Char('\b'); break;
    // Delete and F9 have no character form, so they press their keys directly and stop here.
    case Qt::Key_Delete: press(Key::ClearEntry); return;
    case Qt::Key_F9: press(Key::Sign); return;
    default:
        if (!event->text().isEmpty())
            c = event->text().at(0);
    }
    // Escape clears first; a second Escape on a cleared calculator closes the dialog.
    if (event->key() == Qt::Key_Escape && m_engine.display() != QLatin1String("0")) {
        press(Key::Clear);
        return;
    }
    // Escape is kept out of type() so it always reaches QDialog; a character the engine rejects
    // also falls through to the default dialog handling.
    if (!c.isNull() && event->key() != Qt::Key_Escape && m_engine.type(c)) {
        refresh();
        return;
    }
    QDialog::keyPressEvent(event);
}

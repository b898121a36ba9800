#pragma once
// The pocket calculator's logic, GUI-free: keys in, display text out.
//
// Behaviour: a left-to-right calculator. An operator key applies the pending one first; "="
// applies the pending operator and, pressed again, repeats the last operation; "%" turns the
// entry into a percentage of the first operand for + and - (200 + 10 % = 220) and into
// hundredths for × and ÷ (or alone); ± changes the sign of the shown number. Division by zero
// shows an error until the next C or digit. The memory holds one number.
#include <QChar>
#include <QString>

class CalculatorEngine
{
public:
    enum class Key {
        Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
        Point, Add, Subtract, Multiply, Divide, Equals, Percent, Sign,
        Clear, ClearEntry, Backspace,
        MemoryClear, MemoryRecall, MemoryStore, MemoryAdd, MemorySubtract,
    };

    // 'decimalSeparator' is the one shown (the program's is ",").
    explicit CalculatorEngine(QChar decimalSeparator = QLatin1Char(','));

    void press(Key key);
    // A key typed on the keyboard: digits, "," or "." (point), + - * / x, = (or Enter, given
    // as '\r'), %, Backspace ('\b'), Escape (C, given as '\x1b'). False for any other character.
    bool type(QChar c);

    // The shown number with the decimal separator, or the error text marker when in error.
    QString display() const;
    bool isError() const { return m_error; }
    bool hasMemory() const { return m_memory != 0; }
    double value() const;

    // Up to this many digits are kept while typing.
    static constexpr int kMaxDigits = 15;

private:
    void digit(int d);
    void point();
    void binary(Key op);
    void equals();
    void percent();
    void sign();
    void setValue(double v);
    bool apply(Key op, double left, double right, double &out);
    QString format(double v) const;

    QChar m_separator;
    QString m_entry = QStringLiteral("0");   // with '.' as the decimal point
    bool m_typing = false;                   // the next digit extends m_entry
    double m_accumulator = 0;
    Key m_pending = Key::Equals;              // Equals: no pending operator
    Key m_lastOp = Key::Equals;
    double m_lastOperand = 0;
    double m_memory = 0;
    bool m_error = false;
};

/*
 * Runs a left-to-right calculator as a small state machine over text. press() sends each key to a
 * handler: digits and the point build m_entry as text with '.', while binary(), equals() and
 * percent() read the entry back through value() and write results through setValue().
 * m_accumulator and m_pending hold the left operand and operator between keys, m_lastOp and
 * m_lastOperand let equals() repeat, and m_typing decides whether the next digit extends the entry
 * or starts a new one. A failed or non-finite result sets m_error, which press() leaves only on C,
 * CE or a digit, keeping the memory.
 */
#include "CalculatorEngine.h"

#include <cmath>

CalculatorEngine::CalculatorEngine(QChar decimalSeparator) : m_separator(decimalSeparator) {}

double CalculatorEngine::value() const
{
    return m_entry.toDouble();
}

QString CalculatorEngine::format(double v) const
{
    if (v == 0)
        v = 0;   // no "-0"
    QString text = QString::number(v, 'g', kMaxDigits);
    // With 15 significant digits, 'g' switches to an exponent for values such as 1e-5. Inside
    // [1e-6, 1e15) fixed notation with 15 decimals is used instead, so only very large or very
    // small results show an 'e'.
    if (text.contains(QLatin1Char('e')) && std::fabs(v) < 1e15 && std::fabs(v) >= 1e-6)
        text = QString::number(v, 'f', kMaxDigits);
    return text;
}

QString CalculatorEngine::display() const
{
    if (m_error)
        return QString();
    QString text = m_entry;
    // Only the shown text carries the chosen separator; m_entry keeps '.' so that value() can
    // parse it.
    text.replace(QLatin1Char('.'), m_separator);
    return text;
}

void CalculatorEngine::setValue(double v)
{
    if (!std::isfinite(v)) {
        m_error = true;
        return;
    }
    m_entry = format(v);
    m_typing = false;
}

bool CalculatorEngine::apply(Key op, double left, double right, double &out)
{
    switch (op) {
    case Key::Add: out = left + right; break;
    case Key::Subtract: out = left - right; break;
    case Key::Multiply: out = left * right; break;
    case Key::Divide:
        if (right == 0)
            return false;
        out = left / right;
        break;
    default: out = right; break;
    }
    // An overflow to infinity, such as 1e308 * 10, fails like a division by zero, and every caller
    // then sets m_error.
    return std::isfinite(out);
}

void CalculatorEngine::digit(int d)
{
    if (!m_typing) {
        m_entry = QStringLiteral("0");
        m_typing = true;
    }
    // The limit counts digits only, leading 0 included, so a sign and a point never use it up:
    // "-0.12" counts 3.
    qsizetype digits = 0;
    for (QChar c : m_entry)
        digits += c.isDigit() ? 1 : 0;
    if (digits >= kMaxDigits)
        return;
    // A lone 0 is replaced rather than extended, so no leading zeros appear. "-0", which sign()
    // leaves while typing, keeps its minus: 5 then gives "-5".
    if (m_entry == QLatin1String("0"))
        m_entry = QString::number(d);
    else if (m_entry == QLatin1String("-0"))
        m_entry = QLatin1Char('-') + QString::number(d);
    else
        m_entry += QString::number(d);
}

void CalculatorEngine::point()
{
    if (!m_typing) {
        m_entry = QStringLiteral("0");
        m_typing = true;
    }
    if (!m_entry.contains(QLatin1Char('.')))
        m_entry += QLatin1Char('.');
}

void CalculatorEngine::binary(Key op)
{
    // With 2 + pending and 3 typed, pressing × first computes 5 and then makes 5 the left operand.
    // With nothing newly typed, as with two operators in a row, the operator is only replaced.
    if (m_pending != Key::Equals && m_typing) {
        double out = 0;
        if (!apply(m_pending, m_accumulator, value(), out)) {
            m_error = true;
            return;
        }
        setValue(out);
    }
    m_accumulator = value();
    m_pending = op;
    m_typing = false;
}

void CalculatorEngine::equals()
{
    // The first = takes the shown number as the right operand; with nothing typed this is the left
    // operand again, so 5 × = gives 25.
    Key op = m_pending;
    double left = m_accumulator;
    double right = value();
    if (op == Key::Equals) {
        // Repeat the last operation on the shown number: 2 + 3 = = gives 8.
        op = m_lastOp;
        left = value();
        right = m_lastOperand;
        if (op == Key::Equals) {
            m_typing = false;
            return;
        }
    }
    double out = 0;
    if (!apply(op, left, right, out)) {
        m_error = true;
        return;
    }
    // These are saved only after a success, so a later = repeats this operator with the same right
    // operand on whatever is shown.
    m_lastOp = op;
    m_lastOperand = right;
    m_pending = Key::Equals;
    setValue(out);
}

void CalculatorEngine::percent()
{
    // With 50 − pending and 4 typed this shows 50 * 4 / 100 = 2, and a following = gives 48; for ×
    // and ÷ the entry alone is divided by 100.
    const bool ofFirst = m_pending == Key::Add || m_pending == Key::Subtract;
    setValue(ofFirst ? m_accumulator * value() / 100 : value() / 100);
}

void CalculatorEngine::sign()
{
    if (m_typing) {
        // While typing, the sign is toggled in the text, so "0" becomes "-0" and later digits keep
        // the minus; a finished number is negated as a value.
        m_entry = m_entry.startsWith(QLatin1Char('-')) ? m_entry.mid(1) : QLatin1Char('-') + m_entry;
        return;
    }
    setValue(-value());
}

void CalculatorEngine::press(Key key)
{
    if (m_error) {
        // Only a fresh start leaves the error: C, CE or a digit.
        if (key != Key::Clear && key != Key::ClearEntry && key > Key::Digit9)
            return;
        // Assigning a new engine puts every field back to its initialiser except the memory; the
        // key is then handled on that clean state.
        const double memory = m_memory;
        *this = CalculatorEngine(m_separator);
        m_memory = memory;
    }
    // This test relies on Digit0 to Digit9 coming first in the enum, so that the key's offset from
    // Digit0 is the digit.
    if (key <= Key::Digit9) {
        digit(int(key) - int(Key::Digit0));
        return;
    }
    switch (key) {
    case Key::Point: point(); break;
    case Key::Add:
    case Key::Subtract:
    case Key::Multiply:
    case Key::Divide: binary(key); break;
    case Key::Equals: equals(); break;
    case Key::Percent: percent(); break;
    case Key::Sign: sign(); break;
    case Key::Clear: {
        const double memory = m_memory;
        *this = CalculatorEngine(m_separator);
        m_memory = memory;
        break;
    }
    case Key::ClearEntry: m_entry = QStringLiteral("0"); m_typing = false; break;
    case Key::Backspace:
        if (m_typing) {
            m_entry.chop(1);
            // Deleting the last digit of "-5" leaves "-", which becomes "0" like an emptied entry;
            // a computed result is never edited.
            if (m_entry.isEmpty() || m_entry == QLatin1String("-"))
                m_entry = QStringLiteral("0");
        }
        break;
    case Key::MemoryClear: m_memory = 0; break;
    case Key::MemoryRecall: setValue(m_memory); break;
    case Key::MemoryStore: m_memory = value(); m_typing = false; break;
    case Key::MemoryAdd: m_memory += value(); m_typing = false; break;
    case Key::MemorySubtract: m_memory -= value(); m_typing = false; break;
    default: break;
    }
}

bool CalculatorEngine::type(QChar c)
{
    // Only ASCII digits are accepted, since digitValue() also gives 0 to 9 for digits of other
    // scripts; those fall through and return false.
    if (c.isDigit() && c.unicode() < 128) {
        press(Key(int(Key::Digit0) + c.digitValue()));
        return true;
    }
    static const std::pair<char, Key> keys[] = {
        {',', Key::Point}, {'.', Key::Point}, {'+', Key::Add}, {'-', Key::Subtract},
        {'*', Key::Multiply}, {'x', Key::Multiply}, {'/', Key::Divide}, {'=', Key::Equals},
        {'\r', Key::Equals}, {'\n', Key::Equals}, {'%', Key::Percent}, {'\b', Key::Backspace},
        {'\x1b', Key::Clear},
    };
    for (const auto &[ch, key] : keys) {
        if (c == QLatin1Char(ch)) {
            press(key);
            return true;
        }
    }
    return false;
}

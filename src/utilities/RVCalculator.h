#pragma once
// The pocket calculator dialog of the Tools menu: digits, the four operations, percent, sign,
// one memory, keyboard input, and the program's decimal comma. GUI thread only.
#include "CalculatorEngine.h"

#include <QDialog>

class QLabel;
class QLineEdit;

class RVCalculator : public QDialog
{
    Q_OBJECT
public:
    explicit RVCalculator(QWidget *parent = nullptr);

    QString displayText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void press(CalculatorEngine::Key key);
    void refresh();

    CalculatorEngine m_engine;
    QLineEdit *EditAffichage = nullptr;
    QLabel *LabelMemoire = nullptr;
};

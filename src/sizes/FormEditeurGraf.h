#pragma once
// The chart editor: the title lines, the fonts of the title and of the labels, the colours
// of the background and of the texts, and whether the value marks show. Changes reach the
// chart when the user confirms; a cancel leaves it as it was. The next fill of the chart sets
// the title and the marks again from the preferences.
#include "SizeChart.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class TFormEditeurGraf : public QDialog
{
    Q_OBJECT
public:
    TFormEditeurGraf(SizeChart *chart, QWidget *parent = nullptr);

    // Applies what the dialog holds to the chart (done on OK).
    void apply();

private:
    QPushButton *colourButton(const char *name, const QString &caption, QColor *colour);
    QPushButton *fontButton(const char *name, const QString &caption, QFont *font);
    static void showColour(QPushButton *button, const QColor &colour);

    SizeChart *m_chart;
    SizeChart::Look m_look;
    QPlainTextEdit *MemoTitre = nullptr;
    QCheckBox *CheckMarques = nullptr;
};

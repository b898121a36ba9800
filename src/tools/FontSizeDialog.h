#pragma once
// A small font chooser for the views: a family and a size in whole points, the size held
// between 8 and 24 (the toolkit's own font dialog accepts any size), with an Apply button that
// hands the font over without closing. Bold and italic are not offered: the views keep only a
// family and a size.
#include <QDialog>
#include <QFont>

class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TFontSizeDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMinPoints = 8;
    static constexpr int kMaxPoints = 24;

    // Opens on 'initial'; a size outside 8–24 (or given in pixels) is shown as the nearest
    // allowed size.
    TFontSizeDialog(QWidget *parent, const QFont &initial);

    // The family and size chosen, on the initial font (its other attributes kept).
    QFont chosenFont() const;

signals:
    // The Apply button was pressed.
    void applied(const QFont &font);

private:
    void updateSample();

    QFont m_initial;
    QFontComboBox *ComboFamille = nullptr;
    QSpinBox *EditTaille = nullptr;
    QLabel *LabelApercu = nullptr;
    QPushButton *BoutonAppliquer = nullptr;
};

// The size of 'font' in whole points (a font sized in pixels counted at 96 dpi); 0 when it has
// no size.
int wholePoints(const QFont &font);
// wholePoints held in 8–24.
int allowedPointSize(const QFont &font);

/*
 * Builds a font chooser whose family combo and point spin box both feed updateSample, which puts
 * the font chosenFont would return on a sample label. chosenFont starts from the font given at
 * construction and replaces only its family and point size. Apply (through the applied signal) and
 * OK therefore hand over the same font, and the dialog stays open after Apply.
 */
#include "FontSizeDialog.h"

#include "UtilityWindow.h"

#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

using utilwin::named;

namespace {

// The dialog's texts belong to the window that opens it.
const QString kSection = QStringLiteral("FormPreferences");

} // namespace

int wholePoints(const QFont &font)
{
    double points = font.pointSizeF();
    // pointSizeF is not positive for a font sized in pixels; counting 96 pixels to the inch, 16 px
    // gives 12 points. A font with neither size gives 0.
    if (points <= 0 && font.pixelSize() > 0)
        points = font.pixelSize() * 72.0 / 96.0;
    return points > 0 ? int(std::lround(points)) : 0;
}

int allowedPointSize(const QFont &font)
{
    // A font of 30 points opens at 24, and one with no size (0) opens at 8.
    return std::clamp(wholePoints(font), TFontSizeDialog::kMinPoints, TFontSizeDialog::kMaxPoints);
}

TFontSizeDialog::TFontSizeDialog(QWidget *parent, const QFont &initial) : QDialog(parent), m_initial(initial)
{
    setWindowTitle(utilwin::text(kSection, "StrPoliceTitre", QStringLiteral("Police")));
    ComboFamille = named(new QFontComboBox, "ComboFamille");
    ComboFamille->setCurrentFont(initial);
    EditTaille = named(new QSpinBox, "EditTaille");
    EditTaille->setRange(kMinPoints, kMaxPoints);
    EditTaille->setValue(allowedPointSize(initial));
    LabelApercu = named(new QLabel(QStringLiteral("AaBbYyZz 0123")), "LabelApercu");
    LabelApercu->setAlignment(Qt::AlignCenter);
    LabelApercu->setFrameShape(QFrame::StyledPanel);
    LabelApercu->setMinimumSize(260, 70);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel);
    BoutonAppliquer = named(buttons->button(QDialogButtonBox::Apply), "BoutonAppliquer");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply only emits the current choice; the dialog stays open and the receiver decides what to
    // do with the font.
    connect(BoutonAppliquer, &QPushButton::clicked, this, [this] { emit applied(chosenFont()); });
    connect(ComboFamille, &QFontComboBox::currentFontChanged, this, &TFontSizeDialog::updateSample);
    connect(EditTaille, &QSpinBox::valueChanged, this, &TFontSizeDialog::updateSample);

    auto *fields = new QFormLayout;
    fields->addRow(utilwin::text(kSection, "StrPoliceNom", QStringLiteral("Police\u00a0:")), ComboFamille);
    fields->addRow(utilwin::text(kSection, "StrPoliceTaille", QStringLiteral("Taille (8 à 24 points)\u00a0:")), EditTaille);
    auto *column = new QVBoxLayout(this);
    column->addLayout(fields);
    column->addWidget(LabelApercu);
    column->addWidget(buttons);
    // Set once by hand, because the size set earlier came before the connections and so did not
    // reach updateSample.
    updateSample();
    setFixedSize(sizeHint());
}

QFont TFontSizeDialog::chosenFont() const
{
    QFont font = m_initial;
    font.setFamily(ComboFamille->currentFont().family());
    font.setPointSize(EditTaille->value());
    return font;
}

void TFontSizeDialog::updateSample()
{
    LabelApercu->setFont(chosenFont());
}

/*
 * Builds the chart editor on a copy of the chart's look. The font and colour buttons write
 * straight into that copy through pointers to its fields. apply() hands the copy, the title lines
 * and the marks flag to the chart only on OK. A cancel drops the copy, so the chart is never
 * touched by it. The captions given here are French defaults that applyWindowTexts may replace
 * from the language file.
 */
#include "FormEditeurGraf.h"

#include "Formatting.h"
#include "LanguageFile.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormEditeurGraf::TFormEditeurGraf(SizeChart *chart, QWidget *parent)
    : QDialog(parent), m_chart(chart), m_look(chart->look())
{
    setObjectName(QStringLiteral("EditeurGraf"));
    setWindowTitle(QStringLiteral("Editer le graphique"));
    MemoTitre = new QPlainTextEdit(chart->titleLines().join(QLatin1Char('\n')), this);
    MemoTitre->setObjectName(QStringLiteral("MemoTitre"));
    MemoTitre->setToolTip(QStringLiteral("Une ligne de titre par ligne ; vide : pas de titre"));
    MemoTitre->setMaximumHeight(80);
    CheckMarques = new QCheckBox(QStringLiteral("Afficher les valeurs des barres"), this);
    CheckMarques->setObjectName(QStringLiteral("CheckMarques"));
    CheckMarques->setChecked(chart->marksVisible());

    auto *form = new QFormLayout;
    auto *label = new QLabel(QStringLiteral("Titre\u00a0:"), this);
    label->setObjectName(QStringLiteral("LabelTitre"));
    form->addRow(label, MemoTitre);
    form->addRow(fontButton("BoutonPoliceTitre", QStringLiteral("Police du titre..."), &m_look.titleFont));
    form->addRow(fontButton("BoutonPoliceTextes", QStringLiteral("Police des libellés..."), &m_look.labelFont));
    form->addRow(colourButton("BoutonCouleurFond", QStringLiteral("Couleur du fond..."), &m_look.background));
    form->addRow(colourButton("BoutonCouleurTextes", QStringLiteral("Couleur des textes..."), &m_look.text));
    form->addRow(CheckMarques);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    applyWindowTexts(appLanguageFile(), this, objectName(), objectName());
}

void TFormEditeurGraf::apply()
{
    const QString title = MemoTitre->toPlainText();
    // A title made only of blanks becomes no title at all; any other text is split as typed, blank
    // lines included, e.g. "A\n\nB" gives three lines.
    m_chart->setTitleLines(title.trimmed().isEmpty() ? QStringList{} : title.split(QLatin1Char('\n')));
    m_chart->setMarksVisible(CheckMarques->isChecked());
    m_chart->setLook(m_look);
}

QPushButton *TFormEditeurGraf::colourButton(const char *name, const QString &caption, QColor *colour)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    showColour(button, *colour);
    // The lambda keeps a pointer to a field of m_look, which lives as long as the dialog that owns
    // the button.
    connect(button, &QPushButton::clicked, this, [this, button, colour] {
        const QColor chosen = QColorDialog::getColor(*colour, this, button->text());
        // QColorDialog gives an invalid colour when the user closes it without choosing, so the
        // copy and the swatch then stay as they were.
        if (chosen.isValid()) {
            *colour = chosen;
            showColour(button, chosen);
        }
    });
    return button;
}

QPushButton *TFormEditeurGraf::fontButton(const char *name, const QString &caption, QFont *font)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    connect(button, &QPushButton::clicked, this, [this, button, font] {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, *font, this, button->text());
        // Only a confirmed choice changes the copy; the button shows no preview of the chosen
        // font.
        if (ok)
            *font = chosen;
    });
    return button;
}

void TFormEditeurGraf::showColour(QPushButton *button, const QColor &colour)
{
    // A 16 by 16 pixel square filled with the colour serves as the button's icon, set when the
    // button is made and again after each choice.
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    button->setIcon(QIcon(swatch));
}

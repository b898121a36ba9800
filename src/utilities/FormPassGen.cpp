/*
 * Builds the password generator's widgets, then loads their texts from the language file and
 * selects the "both sets" type. The Générer button passes the checked type id, the length and the
 * separator settings to passgen::makePassword, and the result goes into the edit box. Each change
 * to that box, whether typed, generated or cleared, recomputes the strength label. Copy puts the
 * text on the clipboard with a password-manager hint and records it in m_copied. done() runs
 * FormClose, which empties the clipboard only if it still holds that recorded text.
 */
#include "FormPassGen.h"

#include "Formatting.h"
#include "LanguageFile.h"
#include "PasswordBuilder.h"
#include "UtilityWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using utilwin::named;

namespace {

const QString kSection = QStringLiteral("FormPassGen");

// Clipboard managers that honour this hint keep the password out of their history.
const QString kPasswordHint = QStringLiteral("x-kde-passwordManagerHint");

} // namespace

// buildLayout must run before FormCreate, because FormCreate sets texts on the type buttons that
// buildLayout creates.
TFormPassGen::TFormPassGen(QWidget *parent) : QDialog(parent)
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Générateur de mot de passe"));
    buildLayout();
    FormCreate();
}

void TFormPassGen::buildLayout()
{
    auto *title = named(new QLabel(QStringLiteral("Générateur de mot de passe simple")), "LabelTitre");
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    SpinEditLongeur = named(new QSpinBox, "SpinEditLongeur");
    // Lengths run from 3 to 100 characters, with 17 as the default.
    SpinEditLongeur->setRange(3, 100);
    SpinEditLongeur->setValue(17);
    auto *length = new QHBoxLayout;
    length->addWidget(named(new QLabel(QStringLiteral("Nombre de caractères")), "lblLength"));
    length->addWidget(SpinEditLongeur);
    length->addStretch();

    auto *typeBox = named(new QGroupBox(QStringLiteral("Type")), "rbgPwdType");
    auto *typeRow = new QHBoxLayout(typeBox);
    // Button ids are 0, 1 and 2, in the order letters, digits, both; checkedId passes these same
    // ids to makePassword and to alphabet.
    m_types = new QButtonGroup(this);
    const char *typeNames[] = {"Lettres seulement", "Chiffres seulement", "Les deux ensembles"};
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(typeNames[i]));
        radio->setObjectName(QStringLiteral("rbgPwdType%1").arg(i + 1));
        m_types->addButton(radio, i);
        typeRow->addWidget(radio);
    }

    cbxSep = named(new QCheckBox(QStringLiteral("Inclure séparateur(s)")), "cbxSep");
    PanelSeparateur = named(new QFrame, "PanelSeparateur");
    PanelSeparateur->setFrameShape(QFrame::StyledPanel);
    rbtTiret = named(new QRadioButton(QStringLiteral("Tiret")), "rbtTiret");
    rbtSouligne = named(new QRadioButton(QStringLiteral("Souligné")), "rbtSouligne");
    rbtTiret->setChecked(true);
    SpinEditNumSeparateur = named(new QSpinBox, "SpinEditNumSeparateur");
    // The separator count (1 to 100) is used only while cbxSep is checked; otherwise
    // btnPwdGenClick sends 0.
    SpinEditNumSeparateur->setRange(1, 100);
    auto *panel = new QHBoxLayout(PanelSeparateur);
    panel->addWidget(rbtTiret);
    panel->addWidget(rbtSouligne);
    panel->addSpacing(16);
    panel->addWidget(named(new QLabel(QStringLiteral("Combien ?")), "lblCombien"));
    panel->addWidget(SpinEditNumSeparateur);
    panel->addStretch();
    // The panel starts disabled to match the unchecked box; cbxSepClick keeps the two in step from
    // then on.
    PanelSeparateur->setEnabled(false);
    connect(cbxSep, &QCheckBox::toggled, this, &TFormPassGen::cbxSepClick);

    edtMotDePasse = named(new QLineEdit, "edtMotDePasse");
    edtMotDePasse->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(edtMotDePasse, &QLineEdit::textChanged, this, &TFormPassGen::showStrength);
    LabelForce = named(new QLabel, "LabelForce");

    auto *generate = named(new QPushButton(QStringLiteral("Générer un mot de passe")), "btnPwdGen");
    auto *copy = named(new QPushButton(QStringLiteral("Copier dans le presse-papiers")), "BtnCopie");
    auto *reset = named(new QPushButton(QStringLiteral("Vider")), "btnReset");
    // Being the default button, Enter in the dialog generates a password.
    generate->setDefault(true);
    connect(generate, &QPushButton::clicked, this, &TFormPassGen::btnPwdGenClick);
    connect(copy, &QPushButton::clicked, this, &TFormPassGen::BtnCopieClick);
    connect(reset, &QPushButton::clicked, this, &TFormPassGen::btnResetClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(generate);
    buttons->addWidget(copy);
    buttons->addWidget(reset);

    auto *advice = named(new QLabel(QStringLiteral("Conseil : ne quittez pas votre ordinateur en laissant un mot de passe affiché.")), "LabelConseil");
    advice->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(length);
    layout->addWidget(typeBox);
    layout->addWidget(cbxSep);
    layout->addWidget(PanelSeparateur);
    layout->addWidget(edtMotDePasse);
    layout->addWidget(LabelForce);
    layout->addLayout(buttons);
    layout->addWidget(advice);
}

// The three type items keep their design texts when the language file lacks a key: a window
// without an alphabet could not make any password.
void TFormPassGen::FormCreate()
{
    applyWindowTexts(appLanguageFile(), this, kSection, kSection);
    for (int i = 0; i < 3; ++i) {
        // For button 0 the key is "FormPassGen.rbgPwdType1", and so on; the current design text is
        // the fallback.
        const QByteArray key = "FormPassGen.rbgPwdType" + QByteArray::number(i + 1);
        m_types->button(i)->setText(utilwin::text(kSection, key.constData(), m_types->button(i)->text()));
    }
    if (const QString title = utilwin::text(kSection, "FormPassGen.Caption"); !title.isEmpty())
        setWindowTitle(title);
    // With "both sets" checked from the start, checkedId is never -1 when generating or rating.
    m_types->button(2)->setChecked(true);
}

QString TFormPassGen::password() const
{
    return edtMotDePasse->text();
}

void TFormPassGen::btnPwdGenClick()
{
    // An underscore is used only when Souligné is picked; a count of 0 asks for no separators at
    // all.
    const QChar separator = rbtTiret->isChecked() ? QLatin1Char('-') : QLatin1Char('_');
    const int count = cbxSep->isChecked() ? SpinEditNumSeparateur->value() : 0;
    edtMotDePasse->setText(passgen::makePassword(m_types->checkedId(), SpinEditLongeur->value(), separator, count));
}

void TFormPassGen::showStrength()
{
    const QString text = edtMotDePasse->text();
    if (text.isEmpty()) {
        LabelForce->clear();
        return;
    }
    // The entropy is rated against the alphabet of the currently checked type, not the characters
    // actually in the box; a result of 82.6 bits is shown as 83.
    const double bits = passgen::entropyBits(text, passgen::alphabet(m_types->checkedId()));
    LabelForce->setText(utilwin::text(kSection, "StrForce", QStringLiteral("Force : %1 bits d'entropie")).arg(qRound(bits)));
}

void TFormPassGen::BtnCopieClick()
{
    QClipboard *clipboard = QApplication::clipboard();
    // The clipboard is cleared first. The QMimeData then passes to the clipboard, which owns it
    // from here on.
    clipboard->clear();
    auto *data = new QMimeData;
    data->setText(edtMotDePasse->text());
    data->setData(kPasswordHint, QByteArrayLiteral("secret"));
    clipboard->setMimeData(data);
    // Recording the copied text lets FormClose tell this password apart from anything the user
    // copies later.
    m_copied = edtMotDePasse->text();
}

void TFormPassGen::btnResetClick()
{
    edtMotDePasse->clear();
}

void TFormPassGen::cbxSepClick()
{
    PanelSeparateur->setEnabled(cbxSep->isChecked());
}

void TFormPassGen::FormClose()
{
    QClipboard *clipboard = QApplication::clipboard();
    // If nothing was copied, m_copied is empty and the clipboard is left untouched; if the
    // clipboard now holds other text, it is left as well.
    if (!m_copied.isEmpty() && clipboard->text() == m_copied)
        clipboard->clear();
    m_copied.clear();
}

void TFormPassGen::done(int result)
{
    // accept, reject and the close box all end in done, so the clipboard check runs however the
    // dialog is left.
    FormClose();
    QDialog::done(result);
}

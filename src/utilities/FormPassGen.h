#pragma once
// The password generator: a modal window that makes a password from letters, digits or both,
// optionally cut by separators, shows its strength, and copies it to the system clipboard.
// On close the clipboard is emptied if it still holds the password copied from here
// (something the user copied since is left alone). GUI thread only.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TFormPassGen : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPassGen(QWidget *parent = nullptr);

    QString password() const;

protected:
    void done(int result) override;

private:
    void buildLayout();
    void FormCreate();
    void btnPwdGenClick();
    void BtnCopieClick();
    void btnResetClick();
    void cbxSepClick();
    void FormClose();
    void showStrength();

    QString m_copied;           // the text this window last put on the clipboard

    QSpinBox *SpinEditLongeur = nullptr;
    QButtonGroup *m_types = nullptr;
    QCheckBox *cbxSep = nullptr;
    QFrame *PanelSeparateur = nullptr;
    QRadioButton *rbtTiret = nullptr;
    QRadioButton *rbtSouligne = nullptr;
    QSpinBox *SpinEditNumSeparateur = nullptr;
    QLineEdit *edtMotDePasse = nullptr;
    QLabel *LabelForce = nullptr;
};

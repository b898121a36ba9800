#pragma once
// The export dialog: the format, the file to write (not for the clipboard) and the header
// lines above the table. Changing the format changes the file name's extension. OK asks
// before replacing an existing file. GUI thread only.
#include "ListExport.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFormExport : public QDialog
{
    Q_OBJECT
public:
    TFormExport(const QString &fileName, const QStringList &header, QWidget *parent = nullptr);

    ExportFormat format() const;
    void setFormat(ExportFormat format);
    QString fileName() const;
    void setFileName(const QString &fileName);
    QStringList header() const;

    // The text shown for a format ("Classeur (*.xlsx)").
    static QString formatText(ExportFormat format);

private:
    void ComboFormatChange();
    void BoutonParcourirClick();
    void confirm();

    QComboBox *ComboFormat = nullptr;
    QLineEdit *EditFichier = nullptr;
    QPushButton *BoutonParcourir = nullptr;
    QPlainTextEdit *MemoEntete = nullptr;
};

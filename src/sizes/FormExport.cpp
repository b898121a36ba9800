/*
 * Builds the export dialog: a format list whose entries carry their ExportFormat value as item
 * data, a file name field with a browse button, and header lines. Changing the format greys out
 * the file controls for the clipboard and swaps the file's extension. OK checks the file name and
 * asks before an existing file is replaced. Texts come from the language file's rvExportDialog
 * section, with French defaults when a key is missing or empty.
 */
#include "FormExport.h"

#include "Formatting.h"
#include "LanguageFile.h"

#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("rvExportDialog");

// The dialog's own message: the language file's text, else the design text.
QString message(const char *key, const char *french)
{
    // An empty text from the language file counts as missing, so a blank entry never blanks the
    // caption.
    const QString text = appText(kSection, QLatin1String(key));
    return text.isEmpty() ? QString::fromUtf8(french) : text;
}

QLabel *namedLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

QString TFormExport::formatText(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Xlsx: return message("StrFormatXlsx", "Classeur (*.xlsx)");
    case ExportFormat::Odt: return message("StrFormatOdt", "Document texte OpenDocument (*.odt)");
    case ExportFormat::Rtf: return message("StrFormatRtf", "Texte enrichi (*.rtf)");
    case ExportFormat::Html: return message("StrFormatHtml", "Page web (*.html)");
    case ExportFormat::Xml: return message("StrFormatXml", "Document XML (*.xml)");
    case ExportFormat::Pdf: return message("StrFormatPdf", "Document PDF (*.pdf)");
    case ExportFormat::Csv: return message("StrFormatCsv", "Texte délimité par des « ; » (*.csv)");
    case ExportFormat::Text: return message("StrFormatTxt", "Texte (*.txt)");
    case ExportFormat::Clipboard: return message("StrFormatPressePapiers", "Presse-papiers");
    case ExportFormat::Sqlite: return message("StrFormatSqlite", "Table de base de données SQLite (*.sqlite)");
    }
    // Reached only for a value outside the enumeration, which gets an empty caption.
    return {};
}

TFormExport::TFormExport(const QString &fileName, const QStringList &header, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("rvExportDialog"));
    setWindowTitle(QStringLiteral("Exporter la sélection"));
    ComboFormat = new QComboBox(this);
    ComboFormat->setObjectName(QStringLiteral("ComboFormat"));
    // Each item stores its format as an int, which format() and setFormat() read back.
    for (ExportFormat format : exportFormats())
        ComboFormat->addItem(formatText(format), int(format));
    EditFichier = new QLineEdit(fileName, this);
    EditFichier->setObjectName(QStringLiteral("EditFichier"));
    EditFichier->setMinimumWidth(420);
    BoutonParcourir = new QPushButton(QStringLiteral("Parcourir..."), this);
    BoutonParcourir->setObjectName(QStringLiteral("BoutonParcourir"));
    MemoEntete = new QPlainTextEdit(header.join(QLatin1Char('\n')), this);
    MemoEntete->setObjectName(QStringLiteral("MemoEntete"));
    MemoEntete->setMaximumHeight(70);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(EditFichier, 1);
    fileRow->addWidget(BoutonParcourir);
    auto *form = new QFormLayout;
    form->addRow(namedLabel("LabelFormat", QStringLiteral("Format\u00a0:"), this), ComboFormat);
    form->addRow(namedLabel("LabelFichier", QStringLiteral("Fichier\u00a0:"), this), fileRow);
    form->addRow(namedLabel("LabelEntete", QStringLiteral("En-tête\u00a0:"), this), MemoEntete);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Connected before the setFormat call at the end, so a format taken from the file name's
    // suffix that changes the selection also runs ComboFormatChange.
    connect(ComboFormat, &QComboBox::currentIndexChanged, this, &TFormExport::ComboFormatChange);
    connect(BoutonParcourir, &QPushButton::clicked, this, &TFormExport::BoutonParcourirClick);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormExport::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    applyWindowTexts(appLanguageFile(), this, objectName(), kSection);
    // With no known suffix the combo keeps its first entry, the one selected when items were
    // added.
    if (const auto format = exportFormatForSuffix(QFileInfo(fileName).suffix()))
        setFormat(*format);
}

ExportFormat TFormExport::format() const
{
    return ExportFormat(ComboFormat->currentData().toInt());
}

void TFormExport::setFormat(ExportFormat format)
{
    // findData gives -1 for a format not in the list, which leaves the combo with no current item.
    ComboFormat->setCurrentIndex(ComboFormat->findData(int(format)));
}

QString TFormExport::fileName() const
{
    return EditFichier->text().trimmed();
}

void TFormExport::setFileName(const QString &fileName)
{
    EditFichier->setText(fileName);
}

QStringList TFormExport::header() const
{
    const QString text = MemoEntete->toPlainText();
    // Only a fully empty text gives no header; a trailing newline adds an empty last line, e.g.
    // "A\n" gives "A" and "".
    return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
}

void TFormExport::ComboFormatChange()
{
    const bool toFile = format() != ExportFormat::Clipboard;
    EditFichier->setEnabled(toFile);
    BoutonParcourir->setEnabled(toFile);
    // A clipboard export or an empty name needs no change of extension.
    if (!toFile || fileName().isEmpty())
        return;
    // The name keeps its folder and base; only the extension follows the format.
    const QFileInfo info(fileName());
    // A name without a suffix keeps its whole name as base; completeBaseName drops only the last
    // suffix, e.g. "/tmp/a.b.csv" switched to PDF gives "/tmp/a.b.pdf".
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    EditFichier->setText(QDir(info.path()).filePath(base + QLatin1Char('.') + exportSuffix(format())));
}

void TFormExport::BoutonParcourirClick()
{
    // The format's caption is the file dialog's only name filter, and the pattern in its
    // parentheses limits the files shown.
    const QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), fileName(), formatText(format()));
    if (!chosen.isEmpty())
        EditFichier->setText(chosen);
}

void TFormExport::confirm()
{
    // Only file formats need a name and a check for an existing file; the clipboard is accepted
    // straight away.
    if (format() != ExportFormat::Clipboard) {
        // An empty name keeps the dialog open, with no message.
        if (fileName().isEmpty())
            return;
        // The question defaults to No, so pressing Enter keeps the existing file and leaves the
        // dialog open.
        if (QFileInfo::exists(fileName())
            && QMessageBox::question(this, windowTitle(),
                                     message("StrRemplacer", "Ce fichier existe déjà. Le remplacer\u00a0?"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
            return;
    }
    accept();
}

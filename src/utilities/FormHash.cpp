/*
 * Runs the file-digest window, which computes CRC32, MD5 and SHA-512 for one selected file on a
 * worker thread. The selection callback supplies the file at construction and again on
 * Recalculate. The first show centres the window, shows the file and starts compute, which clears
 * the fields, arms a one-second timer and runs computeFileDigests through QtConcurrent, with
 * m_cancel and queued progress reports. When the watcher finishes, showDigests fills the fields or
 * reports cancellation or an error. The Comparer field is checked against the results on every
 * edit.
 */
#include "FormHash.h"

#include "Formatting.h"
#include "LanguageFile.h"
#include "UtilityWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

using utilwin::named;

namespace {

const QString kSection = QStringLiteral("FormHash");

QString msg(const char *key, const QString &fallback = {})
{
    return utilwin::text(kSection, key, fallback);
}

void tell(QWidget *parent, QMessageBox::Icon icon, const QString &message)
{
    utilwin::prompts().tell(parent, icon, message);
}

} // namespace

TFormHash::TFormHash(QWidget *mainWindow, std::function<SelectionList()> selection)
    : QWidget(mainWindow, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      m_selection(std::move(selection)), m_mainWindow(mainWindow)
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Empreinte de fichier"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    applyTexts();
    // Only the first selected item is kept here, and nothing is computed until the window is first
    // shown.
    const SelectionList items = m_selection ? m_selection() : SelectionList{};
    if (!items.isEmpty())
        storeItem(items.first());
    connect(&m_watcher, &QFutureWatcher<FileDigests>::finished, this, &TFormHash::showDigests);
}

TFormHash::~TFormHash()
{
    // The destructor raises the cancel flag and then waits, so the worker, which reads m_cancel
    // through this, finishes before the members go away.
    m_cancel = true;
    m_watcher.waitForFinished();
}

void TFormHash::buildLayout()
{
    LabelInfo = named(new QLabel(QStringLiteral(
        "Cette fenêtre permet de calculer l'intégrité de fichiers dont les valeurs sont connues.\n"
        "La vitesse de calcul dépend de la puissance de l'ordinateur et de la taille du fichier traité.")), "LabelInfo");
    LabelInfo->setWordWrap(true);
    NomDuFichier = named(new QLabel, "NomDuFichier");
    Chemin = named(new QLabel, "Chemin");
    Chemin->setWordWrap(true);
    for (QLabel *label : {NomDuFichier, Chemin})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MemoCRC32 = named(new QLineEdit, "MemoCRC32");
    MemoMD5 = named(new QLineEdit, "MemoMD5");
    MemoSHA512 = named(new QPlainTextEdit, "MemoSHA512");
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QLineEdit *memo : {MemoCRC32, MemoMD5}) {
        memo->setReadOnly(true);
        memo->setAlignment(Qt::AlignCenter);
        memo->setFont(fixed);
    }
    MemoSHA512->setReadOnly(true);
    MemoSHA512->setFont(fixed);
    // The SHA-512 box is three fixed-font lines tall plus 12 pixels.
    MemoSHA512->setFixedHeight(QFontMetrics(fixed).lineSpacing() * 3 + 12);

    auto *grid = new QGridLayout;
    grid->addWidget(named(new QLabel(QStringLiteral("Fichier :")), "LabelFichier"), 0, 0);
    grid->addWidget(NomDuFichier, 0, 1, 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Chemin :")), "LabelChemin"), 1, 0);
    grid->addWidget(Chemin, 1, 1, 1, 2);
    const auto addDigest = [this, grid](int row, const char *label, const QString &caption, QWidget *memo, const char *copyName) {
        grid->addWidget(named(new QLabel(caption), label), row, 0, Qt::AlignTop);
        grid->addWidget(memo, row, 1);
        auto *copy = named(new QPushButton(QStringLiteral("Copier")), copyName);
        connect(copy, &QPushButton::clicked, this, [memo] {
            const auto *line = qobject_cast<QLineEdit *>(memo);
            // A line edit gives its text; the only other field, the SHA-512 box, gives its plain
            // text.
            QApplication::clipboard()->setText(line ? line->text() : static_cast<QPlainTextEdit *>(memo)->toPlainText());
        });
        grid->addWidget(copy, row, 2, Qt::AlignTop);
    };
    addDigest(2, "LabelCRC32", QStringLiteral("CRC32 :"), MemoCRC32, "BtnCopieCRC32");
    addDigest(3, "LabelMD5", QStringLiteral("MD5 :"), MemoMD5, "BtnCopieMD5");
    addDigest(4, "LabelSHA512", QStringLiteral("SHA-512 :"), MemoSHA512, "BtnCopieSHA512");
    EditComparer = named(new QLineEdit, "EditComparer");
    EditComparer->setClearButtonEnabled(true);
    grid->addWidget(named(new QLabel(QStringLiteral("Comparer :")), "LabelComparer"), 5, 0);
    grid->addWidget(EditComparer, 5, 1, 1, 2);
    LabelVerdict = named(new QLabel, "LabelVerdict");
    grid->addWidget(LabelVerdict, 6, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    connect(EditComparer, &QLineEdit::textChanged, this, &TFormHash::compareDigest);

    ProgressBarHash = named(new QProgressBar, "ProgressBarHash");
    BtnAnnuler = named(new QPushButton(QStringLiteral("Annuler")), "BtnAnnuler");
    ProgressBarHash->hide();
    BtnAnnuler->hide();
    connect(BtnAnnuler, &QPushButton::clicked, this, &TFormHash::cancelComputation);
    auto *progress = new QHBoxLayout;
    progress->addWidget(ProgressBarHash, 1);
    progress->addWidget(BtnAnnuler);

    PngRecalc = named(new QPushButton(QIcon::fromTheme(QStringLiteral("view-refresh")), QStringLiteral("Recalculer")), "PngRecalc");
    PngFermer = named(new QPushButton(QIcon::fromTheme(QStringLiteral("window-close")), QStringLiteral("&Fermer")), "PngFermer");
    PngFermer->setDefault(true);
    connect(PngRecalc, &QPushButton::clicked, this, &TFormHash::PngRecalcClick);
    connect(PngFermer, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PngRecalc);
    buttons->addWidget(PngFermer);

    StatusBarMD5 = named(new QStatusBar, "StatusBarMD5");
    StatusBarMD5->setSizeGripEnabled(false);
    StatusBarMD5->showMessage(QStringLiteral("La vitesse de calcul dépend de votre matériel."));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelInfo);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(progress);
    layout->addLayout(buttons);
    layout->addWidget(StatusBarMD5);
    resize(720, 420);

    // The timer is single-shot; showDigests stops it, so runs shorter than a second never show the
    // progress bar or the cancel button.
    m_slowTimer = new QTimer(this);
    m_slowTimer->setSingleShot(true);
    m_slowTimer->setInterval(1000);
    connect(m_slowTimer, &QTimer::timeout, this, [this] {
        ProgressBarHash->show();
        BtnAnnuler->show();
    });
}

void TFormHash::applyTexts()
{
    applyWindowTexts(appLanguageFile(), this, kSection, kSection);
    if (const QString title = msg("FormHash.Caption"); !title.isEmpty())
        setWindowTitle(title);
}

void TFormHash::storeItem(const SelectionItem &item)
{
    // m_path holds the native byte form used for reading, while the caption keeps only the file
    // name.
    m_path = item.native();
    m_caption = QFileInfo(item.path).fileName();
}

void TFormHash::showItem()
{
    NomDuFichier->setText(m_caption);
    NomDuFichier->setToolTip(m_caption);
    const QString path = QFile::decodeName(m_path);
    // Shows the folder part up to and including the last '/', for example "/data/a.txt" gives
    // "/data/"; a path with no '/' shows nothing.
    Chemin->setText(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
}

void TFormHash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show computes; hiding and showing the window again does not recompute.
    if (m_shown)
        return;
    m_shown = true;
    utilwin::centreOn(this, m_mainWindow);
    StatusBarMD5->showMessage(msg("StrWaitCompute"));
    showItem();
    compute();
}

void TFormHash::compute()
{
    // An empty or whitespace-only path shows an information message and starts nothing.
    if (QFile::decodeName(m_path).trimmed().isEmpty()) {
        tell(this, QMessageBox::Information, msg("StrErreureInconnue"));
        return;
    }
    MemoCRC32->clear();
    MemoMD5->clear();
    MemoSHA512->clear();
    LabelVerdict->clear();
    // Clearing the digests makes compareDigest clear the verdict while a run is in progress.
    m_digests = FileDigests();
    setCursor(Qt::BusyCursor);
    PngRecalc->setEnabled(false);
    ProgressBarHash->setValue(0);
    m_cancel = false;
    m_slowTimer->start();
    const QByteArray path = m_path;
    // The queued progress call checks self, so a report that arrives after the window is gone does
    // nothing.
    QPointer<TFormHash> self(this);
    m_watcher.setFuture(QtConcurrent::run([this, path, self] {
        return computeFileDigests(path, m_cancel, [self](qint64 done, qint64 total) {
            QMetaObject::invokeMethod(self, [self, done, total] {
                if (self)
                    self->showProgress(done, total);
            }, Qt::QueuedConnection);
        });
    }));
}

void TFormHash::showProgress(qint64 done, qint64 total)
{
    // total > 0 avoids division by zero, and reports arriving after the run has ended are dropped;
    // for example 50 of 200 bytes sets 25.
    if (total > 0 && m_watcher.isRunning())
        ProgressBarHash->setValue(int(done * 100 / total));
}

void TFormHash::showDigests()
{
    m_slowTimer->stop();
    ProgressBarHash->hide();
    BtnAnnuler->hide();
    unsetCursor();
    PngRecalc->setEnabled(true);
    m_digests = m_watcher.result();
    if (m_digests.ok) {
        MemoCRC32->setText(m_digests.crc32.trimmed());
        MemoMD5->setText(m_digests.md5.trimmed());
        MemoSHA512->setPlainText(m_digests.sha512.trimmed());
        for (QLineEdit *memo : {MemoCRC32, MemoMD5})
            memo->setCursorPosition(0);
        MemoSHA512->moveCursor(QTextCursor::Start);
        StatusBarMD5->showMessage(msg("StrSpeedCompute"));
        compareDigest();
    } else if (m_digests.cancelled) {
        StatusBarMD5->showMessage(msg("StrCalculAnnule"));
    } else {
        tell(this, QMessageBox::Critical, msg("StrFichierIllisible") + QLatin1Char('\n') + m_digests.error);
    }
    // computed is emitted after every outcome: success, cancellation or error.
    emit computed();
}

void TFormHash::cancelComputation()
{
    // Only raises the flag handed to computeFileDigests; the outcome still arrives through
    // showDigests as a cancelled result.
    m_cancel = true;
}

void TFormHash::compareDigest()
{
    // Highlights from the previous comparison are removed first, so at most one field stays green.
    for (QWidget *memo : std::initializer_list<QWidget *>{MemoCRC32, MemoMD5, MemoSHA512})
        memo->setStyleSheet(QString());
    const QString pasted = EditComparer->text().trimmed();
    if (pasted.isEmpty() || !m_digests.ok) {
        LabelVerdict->clear();
        return;
    }
    const QString match = matchingDigest(m_digests, pasted);
    if (match.isEmpty()) {
        LabelVerdict->setText(msg("StrEmpreinteDifferente"));
        LabelVerdict->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));
        return;
    }
    LabelVerdict->setText(msg("StrEmpreinteIdentique", QStringLiteral("L'empreinte collée est identique à l'empreinte %1.")).arg(match));
    LabelVerdict->setStyleSheet(QStringLiteral("color: #1b7a1b; font-weight: bold;"));
    QWidget *memo = match == QLatin1String("CRC32") ? static_cast<QWidget *>(MemoCRC32)
                    : match == QLatin1String("MD5") ? static_cast<QWidget *>(MemoMD5) : MemoSHA512;
    memo->setStyleSheet(QStringLiteral("background: #d8f5d8;"));
}

void TFormHash::PngRecalcClick()
{
    const SelectionList items = m_selection ? m_selection() : SelectionList{};
    // Zero items or several items give the "one file" message and keep the current file.
    if (items.size() != 1) {
        tell(this, QMessageBox::Information, msg("StrMD5UnFich"));
        return;
    }
    if (items.first().isFolder) {
        tell(this, QMessageBox::Information, msg("StrSelectDossier"));
        return;
    }
    storeItem(items.first());
    showItem();
    compute();
}

/*
 * This top-level window stays above others and runs a file search. Its parameters and criteria
 * pages fill the SearchOptions that a SearchRunner carries out. The runner's itemsFound,
 * searchProgress and endSearch signals feed the result model and the status line. One tool button
 * is bound in turn to the start action and the stop action, and m_searchRunning tells a search
 * that ended by itself from one the user stopped. The masks can be loaded from or saved to a
 * criteria file, keeping the last loaded encoding. The junk masks and the window's place come from
 * the settings on first show, and the place is stored again on close.
 */
#include "FormSearch.h"

#include "ErrorLog.h"
#include "Formatting.h"
#include "ItemLauncher.h"
#include "SearchResultModel.h"
#include "SearchRunner.h"
#include "SearchSettings.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("FormSearch");

// Looks up a text of this window's section in the language texts by its key.
QString msg(const char *key)
{
    return appText(kSection, QLatin1String(key));
}

// A count of units of 1024^unit bytes, in 64-bit arithmetic.
qint64 scaledSize(qint64 count, int unit)
{
    // Multiplies by 1024 once per unit, at most three times. Unit 2 turns 5 into 5242880, and any
    // unit above 3 counts as 3.
    for (int i = 0; i < unit && i < 3; ++i)
        count *= 1024;
    return count;
}

QDateTime localMidnight(const QDate &date)
{
    // The start of the given day in local time, used as a date bound.
    return QDateTime(date, QTime(0, 0), Qt::LocalTime);
}

} // namespace

TFormSearch::TFormSearch(QWidget *mainWindow, const QString &startFolder)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), m_mainWindow(mainWindow), m_startFolder(startFolder)
{
    setObjectName(QStringLiteral("FormSearch"));
    setWindowTitle(QStringLiteral("Recherches"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 640);

    m_runner = new SearchRunner(this);
    m_model = new SearchResultModel(this);
    buildActions();
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    buildParametersPage();
    buildCriteriaPage();
    LabelStatus = new QLabel(QStringLiteral("..."));
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(LabelStatus);

    connect(MemoCriteria, &QPlainTextEdit::textChanged, this, &TFormSearch::MemoCriteriaChange);
    connect(PngButtonLoad, &QToolButton::clicked, this, &TFormSearch::PngButtonLoadClick);
    connect(PngButtonSave, &QToolButton::clicked, this, &TFormSearch::PngButtonSaveClick);
    connect(LabelDossierCourant, &QLineEdit::textChanged, this, &TFormSearch::LabelDossierCourantChange);
    connect(BoutonParcourir, &QPushButton::clicked, this, &TFormSearch::BoutonParcourirClick);
    connect(ActionStartSearch, &QAction::triggered, this, &TFormSearch::ActionStartSearchExecute);
    connect(ActionStopSearch, &QAction::triggered, this, &TFormSearch::ActionStopSearchExecute);
    connect(ActionOuvrir, &QAction::triggered, this, [this] { SearchResultDblClick(SearchResult->currentIndex()); });
    connect(ActionOuvrirDossier, &QAction::triggered, this, &TFormSearch::ActionOuvrirDossierExecute);
    connect(SearchResult, &QTableView::doubleClicked, this, &TFormSearch::SearchResultDblClick);
    connect(m_runner, &SearchRunner::itemsFound, this, &TFormSearch::SearchResultAddItems);
    connect(m_runner, &SearchRunner::searchProgress, this, &TFormSearch::SearchResultSearchProgress);
    connect(m_runner, &SearchRunner::endSearch, this, &TFormSearch::SearchResultEndSearch);
    // Closing or destroying the main window closes this one as well; with WA_DeleteOnClose, that
    // also deletes it.
    if (mainWindow)
        connect(mainWindow, &QObject::destroyed, this, &QWidget::close);
    FormCreate();
}

TFormSearch::~TFormSearch()
{
    // The runner stops its workers when it goes; do it while the window still exists.
    m_runner->Stop();
}

QString TFormSearch::defaultJunkFiles()
{
    // Masks separated by ";". They are written to the settings when those hold no masks.
    return QStringLiteral(
        "*.bak; *.tmp; *.TEMP; *.$$$; *.chk; *.~*; *.old; *.GID; *.ERR; *.BK?; *._MP; *.SYD; *.ERR; "
        "*._DETMP; *.DD_; *.$DB; *.---; *.?$?; *.BK$;*.DB$; 0*.NCH;  INDEX.DAT; pspbrwse.jbf; *.~??; "
        "*.###; *.#$#; *.#$-; *.ilc; *.ild; *.ilf; *.ils; mscreate.dir; *.^*; *.??$;*.bsc; *.ilk; "
        "*.pch; iebak.dat; chklist*; *.aso; *.DMP;");
}

QString TFormSearch::summaryText(qint64 count, qint64 seconds, bool startFolderEmpty)
{
    // Each word is chosen by takesSingular from its own number. For 1200 objects in 7 seconds, the
    // pattern is " %s <object word> <StrEn> %d <seconds word>.", and the two placeholders then
    // become FormatCount(1200) and 7.
    const QString word = msg(takesSingular(count) ? "StrObjetTrouve" : "StrObjetsTrouves");
    QString pattern = QStringLiteral(" %s ") + word + QLatin1Char(' ') + msg("StrEn") + QStringLiteral(" %d ")
                      + msg(takesSingular(seconds) ? "StrSeconde" : "StrSecondes") + QLatin1Char('.');
    // The head text before the summary is trimmed by the language file: the blank that
    // separates them is part of the summary in both forms.
    if (startFolderEmpty)
        pattern = QLatin1Char(' ') + msg("StrTousExamines") + QLatin1Char(' ') + msg("StrEt") + pattern;
    pattern.replace(QLatin1String("%s"), FormatCount(count));
    pattern.replace(QLatin1String("%d"), QString::number(seconds));
    return pattern;
}

void TFormSearch::FormCreate()
{
    m_searchRunning = false;
    bindSearchButton(ActionStartSearch);
    applyTexts();
}

void TFormSearch::showEvent(QShowEvent *event)
{
    // FormShow runs only on the first show, so hiding and showing the window again keeps the
    // edited masks and its place.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QWidget::showEvent(event);
}

void TFormSearch::FormShow()
{
    // The column captions are read before sizeResultColumns, which compares the header texts with
    // them.
    m_strNom = msg("StrNOM");
    m_strCheminDuDossier = msg("StrCHEMINDUDOSSIER");
    const SearchSettings settings = SearchSettings::load();
    readJunkFiles(settings.junkFiles);
    restorePlace(settings.place);
    LabelDossierCourant->setText(m_startFolder);
    m_pages->setCurrentWidget(TabSheet1);
    sizeResultColumns();
    LabelStatus->clear();
}

// The masks the window opens with: "JunkFiles" of the settings, written with the default
// text when it is missing or blank. Edited masks are never written back.
void TFormSearch::readJunkFiles(QString text)
{
    m_model->clear();
    // A blank settings text is replaced by the defaults, and those are stored, so the next window
    // reads them from the settings.
    if (text.trimmed().isEmpty()) {
        text = defaultJunkFiles();
        SearchSettings::storeJunkFiles(text);
    }
    MemoCriteria->setPlainText(text);
}

void TFormSearch::restorePlace(const WindowPlace &stored)
{
    // Each part of the stored place is optional. A stored size is raised to at least 200 by 150,
    // and a missing part keeps the current width or height.
    const auto [top, left, width, height] = stored;
    if (width && height)
        resize(std::max(*width, 200), std::max(*height, 150));
    else if (width)
        resize(std::max(*width, 200), this->height());
    else if (height)
        resize(this->width(), std::max(*height, 150));
    // With both top and left known, the window goes there. Otherwise it is centred on the main
    // window's frame, or on the primary screen's free area, and any known coordinate replaces its
    // centred one.
    if (top && left) {
        move(*left, *top);
        return;
    }
    QRect around;
    if (m_mainWindow)
        around = m_mainWindow->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        around = screen->availableGeometry();
    QPoint place = around.center() - QPoint(this->width() / 2, this->height() / 2);
    if (top)
        place.setY(*top);
    if (left)
        place.setX(*left);
    move(place);
}

void TFormSearch::sizeResultColumns()
{
    QHeaderView *header = SearchResult->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // Captions are compared in upper case with the language texts; an empty text matches no
        // column. The loop stops once the folder path column is sized.
        const QString caption = m_model->headerData(c, Qt::Horizontal).toString().toUpper();
        if (!m_strNom.isEmpty() && caption == m_strNom) {
            header->resizeSection(c, 300);
        } else if (!m_strCheminDuDossier.isEmpty() && caption == m_strCheminDuDossier) {
            header->resizeSection(c, 400);
            break;
        }
    }
}

void TFormSearch::closeEvent(QCloseEvent *event)
{
    // A running search is stopped before the place is stored, and the close is always accepted.
    FormCloseQuery();
    FormClose();
    event->accept();
}

void TFormSearch::FormCloseQuery()
{
    if (m_runner->isSearching())
        m_runner->Stop();
}

void TFormSearch::FormClose()
{
    SearchSettings::storePlace(QRect(pos(), size()));
}

void TFormSearch::keyPressEvent(QKeyEvent *event)
{
    // Only keys that no control took reach the window itself.
    QWidget *focus = QApplication::focusWidget();
    if (focus == nullptr || focus == this) {
        if (event->key() == Qt::Key_Control) {
            SearchResult->selectAll();
            return;
        }
        // Return or Enter clicks the search button, which starts or stops a search depending on
        // the action bound to it.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            BoutonSearch->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

QStringList TFormSearch::memoLines() const
{
    // The editor's lines are split at '\n'. Saving adds CR LF after each one, so a trailing empty
    // line adds one more line end.
    return MemoCriteria->toPlainText().split(QLatin1Char('\n'));
}

void TFormSearch::MemoCriteriaChange()
{
    // Saving is possible only when the masks hold more than blanks.
    PngButtonSave->setEnabled(!MemoCriteria->toPlainText().trimmed().isEmpty());
}

void TFormSearch::PngButtonSaveClick()
{
    QFileDialog dialog(this, QString(), QString(), QStringLiteral("Fichier texte (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(QStringLiteral("RVRecherche"));
    // Overwriting an existing file is asked for.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    // The file is saved with the encoding of the last file loaded; saveCriteriaFile may still
    // switch that to UTF-8 with a mark.
    if (!saveCriteriaFile(dialog.selectedFiles().first(), memoLines(), m_criteriaEncoding, &error))
        handleUnhandledError(RvError(error, "FormSearch"));
}

void TFormSearch::PngButtonLoadClick()
{
    QFileDialog dialog(this, QString(), QString(), QStringLiteral("Fichier texte (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    CriteriaText loaded;
    QString error;
    if (!loadCriteriaFile(dialog.selectedFiles().first(), &loaded, &error)) {
        handleUnhandledError(RvError(error, "FormSearch"));
        return;
    }
    // Remembered so that a later save writes back in the same encoding.
    m_criteriaEncoding = loaded.encoding;
    MemoCriteria->setPlainText(loaded.lines.join(QLatin1Char('\n')));
}

void TFormSearch::LabelDossierCourantChange(const QString &text)
{
    // Keeps m_startFolder in step with the typed text, trimmed.
    m_startFolder = text.trimmed();
}

void TFormSearch::BoutonParcourirClick()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_startFolder);
    // An empty result means the dialog was cancelled, and the folder stays as it was.
    if (folder.isEmpty())
        return;
    m_startFolder = folder;
    // Setting the text also fires LabelDossierCourantChange, which stores the trimmed text.
    LabelDossierCourant->setText(folder);
}

void TFormSearch::setBoundsFromCriteria(SearchOptions &options) const
{
    // The minimum is scaled by its unit: 10 at unit index 2 gives 10 * 1024 * 1024 bytes.
    options.MinFileSize = scaledSize(SizeMin->value(), SizeMinUnit->currentIndex());
    // No maximum for 0, whatever the unit: -1 stays negative once scaled.
    options.MaxFileSize = scaledSize(SizeMax->value() == 0 ? -1 : SizeMax->value(), SizeMaxUnit->currentIndex());
    const auto bound = [](const QCheckBox *box, const QDateEdit *picker) {
        // A checked box gives the local midnight of its date. An unchecked box gives an invalid
        // date-time, which means no bound.
        return box->isChecked() ? localMidnight(picker->date()) : QDateTime();
    };
    options.CreationDateMin = bound(CAD, DateMin);
    options.CreationDateMax = bound(CBD, DateMax);
    options.LastWriteDateMin = bound(MBD, ModifiedMin);
    options.LastWriteDateMax = bound(MAD, ModifiedMax);
    options.AccessDateMin = bound(ABD, AccessedMin);
    options.AccessDateMax = bound(AAD, AccessedMax);
}

void TFormSearch::setControlsEnabled(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(Subfolders), static_cast<QWidget *>(BoutonParcourir),
                       static_cast<QWidget *>(PngButtonSave), static_cast<QWidget *>(PngButtonLoad),
                       static_cast<QWidget *>(LabelDossierCourant)})
        w->setEnabled(enabled);
    if (enabled)
        MemoCriteriaChange();
}

void TFormSearch::bindSearchButton(QAction *action)
{
    // A tool button holding two actions would show a menu arrow: keep only the bound one.
    for (QAction *old : BoutonSearch->actions()) {
        if (old != action)
            BoutonSearch->removeAction(old);
    }
    // setDefaultAction takes the button's text, icon and trigger from the action.
    BoutonSearch->setDefaultAction(action);
}

void TFormSearch::ActionStartSearchExecute()
{
    m_model->clear();
    LabelStatus->clear();
    m_stopwatch.start();
    // A running search is stopped before its options are reset and filled again.
    m_runner->Stop();
    SearchOptions &options = m_runner->options;
    options.reset();
    setBoundsFromCriteria(options);
    setControlsEnabled(false);
    m_model->clear();
    // The editor's lines are rejoined with CR LF for the filter.
    options.Filter = MemoCriteria->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    options.RecursiveSearch = Subfolders->isChecked();
    options.IncludeHidden = chkShowHidden->isChecked();
    // checkedId is -1 when no kind button is checked, and then the reset value 2, for both kinds,
    // stays.
    if (const int kind = m_typeButtons->checkedId(); kind >= 0 && kind <= 2)
        options.FilesAndFolders = kind;
    SearchResult->setFocus();
    m_searchRunning = true;
    // m_startFolder keeps an empty text as empty, which SearchResultEndSearch uses to pick the
    // longer summary; the runner gets "/" in its place.
    m_startFolder = LabelDossierCourant->text().trimmed();
    bindSearchButton(ActionStopSearch);
    m_runner->Search(m_startFolder.isEmpty() ? QStringLiteral("/") : m_startFolder);
}

void TFormSearch::ActionStopSearchExecute()
{
    m_runner->Stop();
    LabelStatus->setText(msg("StrAbandonRecherche"));
    setControlsEnabled(true);
    // With m_searchRunning false, a later end of search skips the beep and the cursor reset.
    m_searchRunning = false;
    SearchResult->setFocus();
    bindSearchButton(ActionStartSearch);
}

void TFormSearch::SearchResultAddItems(const std::vector<SearchHit> &batch)
{
    m_model->appendBatch(batch);
}

void TFormSearch::SearchResultSearchProgress(const QString &path)
{
    LabelStatus->setText(path);
}

void TFormSearch::SearchResultEndSearch()
{
    const qint64 count = m_runner->TotalFileCount();
    // Whole seconds, rounded down: 2500 ms gives 2, and an unstarted stopwatch gives 0.
    const qint64 seconds = m_stopwatch.isValid() ? m_stopwatch.elapsed() / 1000 : 0;
    LabelStatus->setText(msg("StrRechercheTerminee") + summaryText(count, seconds, m_startFolder.trimmed().isEmpty()));
    setControlsEnabled(true);
    // Beeps only when the user did not stop the search.
    if (m_searchRunning) {
        QApplication::beep();
        unsetCursor();
        m_searchRunning = false;
    }
    bindSearchButton(ActionStartSearch);
}

void TFormSearch::SearchResultDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // A folder's full path ends with '/'. If the item cannot be opened, the window beeps.
    if (!rv::platform::openWithDefaultApplication(m_model->hit(index.row()).fullPath()))
        QApplication::beep();
}

void TFormSearch::ActionOuvrirDossierExecute()
{
    const QModelIndex index = SearchResult->currentIndex();
    if (!index.isValid())
        return;
    const SearchHit &hit = m_model->hit(index.row());
    QString folder = hit.displayFolder();
    // The folder's trailing slash is dropped, except for "/" itself. For folder "/home/a/" and
    // name "x", the request carries "/home/a" and "/home/a/x".
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    QString item = QString::fromUtf8(hit.folder + hit.name);
    emit openFolderRequested(folder, item);
}

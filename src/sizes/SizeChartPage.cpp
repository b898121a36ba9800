/*
 * Pairs a SizeChart with its toolbar and fills it from a background measure. Fill() cancels any
 * running ChartMeasureJob and clears the chart. It sets titles and the value pattern from the
 * language file and preferences, then starts the job over the items from the m_source callback.
 * Each barMeasured signal adds a numbered bar, and finished runs measureEnded. m_waitCursor pairs
 * the override cursor set in Fill with one restore in measureEnded or cancelMeasure.
 * ChartPageChange refreshes the counter and navigation buttons on every page change and after each
 * fill.
 */
#include "SizeChartPage.h"

#include "ChartMeasureJob.h"
#include "FileStatus.h"
#include "FormEditeurGraf.h"
#include "Formatting.h"
#include "SettingsKey.h"
#include "SizeChart.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("FenetrePrincipale");

QString text(const char *key)
{
    return appText(kSection, QLatin1String(key));
}

// Sets the object name and hands the widget back, so creation, naming and assignment fit in one
// expression.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

SizeChartPage::SizeChartPage(QWidget *parent) : QWidget(parent), m_job(new ChartMeasureJob(this))
{
    buildControls();
    connect(m_job, &ChartMeasureJob::barMeasured, this,
            [this](int, qint64 value, const ChartItem &item) { barMeasured(value, item); });
    connect(m_job, &ChartMeasureJob::finished, this, &SizeChartPage::measureEnded);
    // The chart emitted no pageChanged while it was set up, so the counter and buttons are set
    // here once.
    ChartPageChange();
}

SizeChartPage::~SizeChartPage()
{
    // Stops a running measure and restores the wait cursor before the page goes away.
    cancelMeasure();
}

void SizeChartPage::buildControls()
{
    auto *bar = named(new QWidget(this), "PanelChartToolbar");
    TeeCommandeur = named(new QToolBar(bar), "TeeCommandeur");
    TeeCommandeur->setIconSize(QSize(16, 16));
    QAction *edit = named(TeeCommandeur->addAction(QIcon::fromTheme(QStringLiteral("document-edit")),
                                                   QStringLiteral("Editer...")), "TeeCommandeurEditer");
    edit->setToolTip(QStringLiteral("Editer le graphique"));
    connect(edit, &QAction::triggered, this, &SizeChartPage::openEditor);
    QAction *print = named(TeeCommandeur->addAction(QIcon::fromTheme(QStringLiteral("document-print")),
                                                    QStringLiteral("Imprimer...")), "TeeCommandeurImprimer");
    print->setToolTip(QStringLiteral("Imprimer le graphique"));
    connect(print, &QAction::triggered, this, &SizeChartPage::ChartPrint);

    BtnGrafDossiers = named(new QToolButton(bar), "BtnGrafDossiers");
    BtnGrafDossiers->setIcon(QIcon::fromTheme(QStringLiteral("folder")));
    BtnGrafDossiers->setToolTip(QStringLiteral("Afficher les dossiers"));
    BtnGrafFichiers = named(new QToolButton(bar), "BtnGrafFichiers");
    BtnGrafFichiers->setIcon(QIcon::fromTheme(QStringLiteral("text-x-generic")));
    BtnGrafFichiers->setToolTip(QStringLiteral("Afficher les objets"));
    auto *modes = new QButtonGroup(this);
    for (QToolButton *button : {BtnGrafDossiers, BtnGrafFichiers}) {
        button->setCheckable(true);
        button->setAutoRaise(true);
        // Without a theme icon the button shows a letter, so it is never blank.
        if (button->icon().isNull())
            button->setText(button == BtnGrafDossiers ? QStringLiteral("D") : QStringLiteral("F"));
        modes->addButton(button);
    }
    // Exclusive, so exactly one mode is checked. foldersMode() reads the mode from
    // BtnGrafDossiers.
    modes->setExclusive(true);
    BtnGrafDossiers->setChecked(true);
    connect(BtnGrafDossiers, &QToolButton::clicked, this, &SizeChartPage::BtnGrafDossiersClick);
    connect(BtnGrafFichiers, &QToolButton::clicked, this, &SizeChartPage::BtnGrafFichiersClick);

    // ChartPageChange rewrites this text from the language file.
    LabelNumPage = named(new QLabel(QStringLiteral("Page 1 de 1"), bar), "LabelNumPage");
    PanelChartNavInside = named(new QWidget(bar), "PanelChartNavInside");
    ChartFirstPg = navButton("ChartFirstPg", QStringLiteral("Premère page"), "go-first", QStyle::SP_MediaSkipBackward);
    ChartPgPreced = navButton("ChartPgPreced", QStringLiteral("Page précédente"), "go-previous", QStyle::SP_ArrowLeft);
    ChartPgSuivant = navButton("ChartPgSuivant", QStringLiteral("Page suivante"), "go-next", QStyle::SP_ArrowRight);
    ChartLastPg = navButton("ChartLastPg", QStringLiteral("Dernière page"), "go-last", QStyle::SP_MediaSkipForward);
    auto *nav = new QHBoxLayout(PanelChartNavInside);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(2);
    for (QToolButton *button : {ChartFirstPg, ChartPgPreced, ChartPgSuivant, ChartLastPg})
        nav->addWidget(button);

    Chart = named(new SizeChart(this), "Chart");
    Chart->setMaxPointsPerPage(24);
    Chart->setTitleLines({QStringLiteral("Graphique des dossiers")});
    Chart->setBottomAxisTitle(QStringLiteral("Tailles ( en Mo )"));
    Chart->setLeftAxisTitle(QStringLiteral("Dossiers"));
    Chart->setSeparators(AppFormatSettings().thousandSeparator, AppFormatSettings().decimalSeparator);
    connect(Chart, &SizeChart::pageChanged, this, &SizeChartPage::ChartPageChange);
    connect(Chart, &SizeChart::doubleClicked, this, &SizeChartPage::ChartDblClick);
    connect(ChartFirstPg, &QToolButton::clicked, this, [this] { Chart->setPage(1); });
    // setPage clamps, so these buttons never move past the first or last page.
    connect(ChartPgPreced, &QToolButton::clicked, this, [this] { Chart->setPage(Chart->page() - 1); });
    connect(ChartPgSuivant, &QToolButton::clicked, this, [this] { Chart->setPage(Chart->page() + 1); });
    connect(ChartLastPg, &QToolButton::clicked, this, [this] { Chart->setPage(Chart->pageCount()); });

    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    row->addWidget(TeeCommandeur);
    row->addSpacing(8);
    row->addWidget(BtnGrafDossiers);
    row->addWidget(BtnGrafFichiers);
    row->addSpacing(8);
    row->addWidget(LabelNumPage);
    row->addWidget(PanelChartNavInside);
    row->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(Chart, 1);
}

QToolButton *SizeChartPage::navButton(const char *name, const QString &hint, const char *icon, QStyle::StandardPixmap fallback)
{
    // Created without a parent. Adding it to the navigation layout reparents it to
    // PanelChartNavInside.
    auto *button = named(new QToolButton, name);
    button->setToolTip(hint);
    // The theme icon is preferred, with the style's standard icon when the theme has none.
    button->setIcon(QIcon::fromTheme(QLatin1String(icon), style()->standardIcon(fallback)));
    button->setAutoRaise(true);
    return button;
}

bool SizeChartPage::foldersMode() const
{
    return BtnGrafDossiers->isChecked();
}

// Checking a button from code emits no clicked, so this does not refill. The chart changes only at
// a later Fill or showPage.
void SizeChartPage::setFoldersMode(bool folders)
{
    (folders ? BtnGrafDossiers : BtnGrafFichiers)->setChecked(true);
}

bool SizeChartPage::isMeasuring() const
{
    return m_job->isRunning();
}

void SizeChartPage::setToolbarVisible(bool visible)
{
    TeeCommandeur->setVisible(visible);
}

void SizeChartPage::showPage()
{
    Chart->setBottomAxisTitle(text("StrTaille"));
    Chart->setLeftAxisTitle(foldersMode() ? text("StrDossiers") : text("StrObjetsMajuscules"));
    Fill();
}

void SizeChartPage::BtnGrafDossiersClick()
{
    // Starts the other mode's bars from the first page. Clicking the mode already shown refills as
    // well.
    Chart->setPage(1);
    Fill();
}

void SizeChartPage::BtnGrafFichiersClick()
{
    Chart->setPage(1);
    Fill();
}

void SizeChartPage::readPreferences(bool &title, bool &decimals) const
{
    title = decimals = false;
    const QString titleValue = foldersMode() ? QStringLiteral("CheckFoldersTitres.Checked")
                                             : QStringLiteral("CheckFilesTitres.Checked");
    // Each value has its own guard: a title that cannot be read still leaves the pattern.
    for (const auto &[name, target] : {std::pair{titleValue, &title}, std::pair{QStringLiteral("CheckSize2d.Checked"), &decimals}}) {
        // The structured bindings are copied into named captures, because a lambda cannot capture
        // them directly before C++20.
        settingsGuard([&, name = name, target = target] {
            SettingsKey key(SettingsKey::Access::ReadOnly);
            // A missing section or value leaves the flag false.
            if (key.openKey(QStringLiteral("Preferences"), false) && key.valueExists(name))
                *target = key.readBool(name);
        });
    }
}

void SizeChartPage::Fill()
{
    const bool folders = foldersMode();
    m_job->cancel();
    Chart->clear();
    Chart->setMaxPointsPerPage(24);
    Chart->setLeftAxisTitle(folders ? text("StrDossiers") : text("StrObjetsMajuscules"));
    const Source source = m_source ? m_source() : Source{};
    bool title = false, decimals = false;
    readPreferences(title, decimals);
    // The title, shown only when the preference is on, is the mode's heading followed by the
    // source folder.
    Chart->setTitleLines(title ? QStringList{folders ? text("StrTailleDesSousdoss") : text("StrTailleDesFichiers"), source.folder}
                               : QStringList{});
    Chart->setMarksVisible(true);
    // The pattern key follows the mode and the decimals preference, matching chartValue's
    // megabytes for folders and kilobytes for files.
    Chart->setValuePattern(folders ? text(decimals ? "StrFormatMoDecimal" : "StrFormatMoEntier")
                                   : text(decimals ? "StrFormatKoDecimal" : "StrFormatKoEntier"));
    // The cleared chart is back to one page, so the counter and buttons are reset before any bar
    // arrives.
    ChartPageChange();

    emit statusText(text("StrCalculFolderSize"));
    // Fill can run again before the last measure ends. The flag keeps the override cursor from
    // being set twice, which would need two restores.
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
    // Bar numbers restart at 1 for each fill.
    m_barNumber = 0;
    m_job->start(source.items, folders);
}

void SizeChartPage::barMeasured(qint64 value, const ChartItem &item)
{
    QRandomGenerator *random = QRandomGenerator::global();
    // bounded(255) yields 0 to 254 per channel, so each bar gets an unrelated colour.
    const QColor colour(random->bounded(255), random->bounded(255), random->bounded(255));
    // The number comes from m_barNumber, counting bars in arrival order. The index the job sends
    // is not used.
    Chart->addBar({value, chartBarLabel(++m_barNumber, item.caption), colour, item.native});
}

void SizeChartPage::measureEnded()
{
    // The counter is refreshed once more after the last bar is in.
    ChartPageChange();
    emit statusText(QString());
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
    emit filled();
}

void SizeChartPage::cancelMeasure()
{
    // When idle there is nothing to undo, so the status and cursor are left alone. No filled is
    // emitted on cancel.
    if (!m_job->isRunning())
        return;
    m_job->cancel();
    emit statusText(QString());
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

void SizeChartPage::ChartPageChange()
{
    const int page = Chart->page();
    const int count = Chart->pageCount();
    // Example: page 1 of 3 enables only next and last, and page 3 of 3 only first and previous.
    const ChartPageButtons buttons = chartPageButtons(page, count);
    PanelChartNavInside->setVisible(buttons.visible);
    ChartFirstPg->setEnabled(buttons.first);
    ChartPgPreced->setEnabled(buttons.previous);
    ChartPgSuivant->setEnabled(buttons.next);
    ChartLastPg->setEnabled(buttons.last);
    LabelNumPage->setText(chartPageCounter(page, count, text("StrPage"), text("StrDe")));
}

void SizeChartPage::ChartDblClick(const QPoint &pos)
{
    // Only folder bars open anything. In file mode a double click does nothing.
    if (!foldersMode())
        return;
    const int index = Chart->barAt(pos);
    if (index < 0)
        return;
    // The bar keeps its item's real path: a name with outer blanks, or one that is not
    // UTF-8, opens as well as any other.
    const QByteArray path = Chart->bars().at(index).native;
    rv::platform::NodeStat st;
    if (path.isEmpty() || !rv::platform::statFollow(path, st))
        return;   // the folder is gone
    emit openFolderRequested(path);
}

void SizeChartPage::openEditor()
{
    TFormEditeurGraf editor(Chart, this);
    editor.exec();
}

void SizeChartPage::ChartPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for a paint when it refreshes and when it prints. Each time, the chart is
    // rendered into the whole printable page in device pixels, through the same render() as the
    // screen.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) {
        QPainter painter(target);
        Chart->render(painter, QRect(QPoint(0, 0), target->pageRect(QPrinter::DevicePixel).size().toSize()));
    });
    preview.exec();
}

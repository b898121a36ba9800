#pragma once
// The chart page of the main window: the mode buttons, the page counter and page buttons,
// the chart toolbar (editor and printing) and the chart itself, under the component names
// the language file knows (Chart, BtnGrafDossiers, LabelNumPage, PanelChartNavInside, ...).
//
// A fill clears the chart at once, then measures the items of the shown folder on a worker
// (ChartMeasureJob): the bars appear as they are measured, in list order, while the hourglass
// and the menu-bar notice show. A new fill or cancelMeasure() drops the running measurement;
// the window cancels it when the folder changes. GUI thread only.
#include "SizeChartData.h"

#include <QList>
#include <QStyle>
#include <QWidget>

#include <functional>

class ChartMeasureJob;
class QLabel;
class QToolBar;
class QToolButton;
class SizeChart;

class SizeChartPage : public QWidget
{
    Q_OBJECT
public:
    // What a fill charts: the folder shown in the tree and the items of the list, in order.
    struct Source
    {
        QString folder;
        QList<ChartItem> items;
    };

    explicit SizeChartPage(QWidget *parent = nullptr);
    ~SizeChartPage() override;

    // Where fills take their items from; asked at each fill.
    void setSource(std::function<Source()> source) { m_source = std::move(source); }

    SizeChart *chart() const { return Chart; }
    bool foldersMode() const;
    void setFoldersMode(bool folders);   // puts the buttons as asked, fills nothing
    bool isMeasuring() const;

    // The page has become the shown page: the axis titles, then a fill.
    void showPage();
    // Rebuilds the chart for the source's folder in the current mode.
    void Fill();
    // Drops the running measurement (the bars measured so far stay).
    void cancelMeasure();

    // The chart toolbar: shown or hidden by the main menu's item.
    void setToolbarVisible(bool visible);
    // Opens the editor on the chart, modal.
    void openEditor();

signals:
    // The menu-bar notice: the measuring text, then empty.
    void statusText(const QString &text);
    // A fill has measured every item.
    void filled();
    // A double-click on the bar of a folder that exists, in folders mode.
    void openFolderRequested(const QByteArray &nativePath);

private:
    void buildControls();
    QToolButton *navButton(const char *name, const QString &hint, const char *icon, QStyle::StandardPixmap fallback);
    void BtnGrafDossiersClick();
    void BtnGrafFichiersClick();
    void ChartPageChange();
    void ChartDblClick(const QPoint &pos);
    void ChartPrint();
    void barMeasured(qint64 value, const ChartItem &item);
    void measureEnded();
    void readPreferences(bool &title, bool &decimals) const;

    SizeChart *Chart = nullptr;
    QToolBar *TeeCommandeur = nullptr;
    QToolButton *BtnGrafDossiers = nullptr;
    QToolButton *BtnGrafFichiers = nullptr;
    QLabel *LabelNumPage = nullptr;
    QWidget *PanelChartNavInside = nullptr;
    QToolButton *ChartFirstPg = nullptr;
    QToolButton *ChartPgPreced = nullptr;
    QToolButton *ChartPgSuivant = nullptr;
    QToolButton *ChartLastPg = nullptr;

    std::function<Source()> m_source;
    ChartMeasureJob *m_job = nullptr;
    int m_barNumber = 0;
    bool m_waitCursor = false;
};

// The containers of the main window, each under its component name so that the language file
// and the other parts of the program find it.
#include "LedIndicator.h"
#include "Mainform.h"

#include <QAction>
#include <QComboBox>
#include "ShellCombo.h"
#include "ShellList.h"
#include "ShellTree.h"
#include "SizeChartPage.h"

#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The handle of the splitter reports double clicks with their height in the window's client
// area below the menu bar, which the splitter fills.
class ZoomHandle : public QSplitterHandle
{
public:
    ZoomHandle(Qt::Orientation orientation, QSplitter *parent, std::function<void(int)> onDoubleClick)
        : QSplitterHandle(orientation, parent), m_onDoubleClick(std::move(onDoubleClick))
    {
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // mapToParent turns the click into the splitter's coordinates, so the callback gets a
        // height in the splitter rather than in the thin handle. For a horizontal splitter the
        // handle spans the full height, so a click 300 px down the handle reports 300.
        m_onDoubleClick(mapToParent(event->position().toPoint()).y());
    }

private:
    std::function<void(int)> m_onDoubleClick;
};

// A horizontal splitter whose handles all call the same double-click callback. The tree and the
// list sit in it, so the reported height tells which zone of the window was clicked.
class ZoomSplitter : public QSplitter
{
public:
    ZoomSplitter(std::function<void(int)> onDoubleClick, QWidget *parent)
        : QSplitter(Qt::Horizontal, parent), m_onDoubleClick(std::move(onDoubleClick))
    {
    }

protected:
    // QSplitter calls this for each handle it adds; each handle gets its own copy of the callback.
    // With the two panels added below there is exactly one handle.
    QSplitterHandle *createHandle() override { return new ZoomHandle(orientation(), this, m_onDoubleClick); }

private:
    std::function<void(int)> m_onDoubleClick;
};

// Sets the object name and returns the same pointer with its own type, so a widget can be created,
// named and stored in one expression. The language file and other parts look widgets up by that
// name.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The row is installed on 'owner' at once, with 2 px margins and 4 px spacing. Callers may
// override these afterwards.
QHBoxLayout *tightRow(QWidget *owner)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    return row;
}

} // namespace

// createViews runs first because the panels built below reparent ShellTree and ShellCombo, which
// must already exist. The splitter is built before PanelMain's layout, which only wraps it.
void TMainform::createContainers()
{
    PanelMain = named(new QWidget(this), "PanelMain");
    PanelMain->setBackgroundRole(QPalette::Base);
    PanelMain->setAutoFillBackground(true);
    PanelMain->installEventFilter(this);   // the first paint starts the deferred steps
    setCentralWidget(PanelMain);

    createViews();

    // The double-clicked height goes to rvSplitterDblClick. The tooltip names its three zones:
    // top, bottom and middle.
    rvSplitter = named(new ZoomSplitter([this](int y) { rvSplitterDblClick(y); }, PanelMain), "rvSplitter");
    rvSplitter->setHandleWidth(5);
    // Either panel can be dragged down to zero width.
    rvSplitter->setChildrenCollapsible(true);
    rvSplitter->setToolTip(QStringLiteral("Double-clic en haut\u00a0: zoom fichiers, en bas\u00a0: zoom dossiers, "
                                          "au milieu\u00a0: retour origine."));
    // The order of adding sets the indexes the stretch factors use: the tree panel is 0 and the
    // list panel is 1.
    rvSplitter->addWidget(createLeftPanel(rvSplitter));
    rvSplitter->addWidget(createRightPanel(rvSplitter));
    // Extra width goes to the list; the tree keeps the width the user gave it.
    rvSplitter->setStretchFactor(0, 0);
    rvSplitter->setStretchFactor(1, 1);

    // With no margins the splitter covers PanelMain edge to edge, so handle heights match the
    // client area.
    auto *layout = new QVBoxLayout(PanelMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rvSplitter);

    createTreePopupMenu();
    // A single-shot timer of 5 s that nothing here starts. Each start leads to exactly one
    // ThreadedTimerInverseSelectTimer call, unless it is restarted first.
    ThreadedTimerInverseSelect = named(new QTimer(this), "ThreadedTimerInverseSelect");
    ThreadedTimerInverseSelect->setInterval(5000);
    ThreadedTimerInverseSelect->setSingleShot(true);
    connect(ThreadedTimerInverseSelect, &QTimer::timeout, this, &TMainform::ThreadedTimerInverseSelectTimer);
}

// The tree takes all the spare height above the gauge strip. That strip is 2 + 10 + 2 + 10 + 2 =
// 26 px high: its margins, two fixed 10 px bars and 2 px of spacing.
QWidget *TMainform::createLeftPanel(QWidget *parent)
{
    PanelGauche = named(new QWidget(parent), "PanelGauche");
    PanelBars = named(new QWidget(PanelGauche), "PanelBars");
    CPUGauge = named(new QProgressBar(PanelBars), "CPUGauge");
    RAMBar = named(new QProgressBar(PanelBars), "RAMBar");
    CPUGauge->setToolTip(QStringLiteral("Utilisation CPU"));
    RAMBar->setToolTip(QStringLiteral("Occupation RAM"));
    for (QProgressBar *gauge : {CPUGauge, RAMBar}) {
        gauge->setTextVisible(false);
        // 0 to 100 matches the percentages that CpuMonitorSample and showMemoryLoad write.
        // applyGaugeLook later adds the colours.
        gauge->setRange(0, 100);
        gauge->setValue(0);
        gauge->setFixedHeight(10);
    }
    auto *bars = new QVBoxLayout(PanelBars);
    bars->setContentsMargins(2, 2, 2, 2);
    bars->setSpacing(2);
    bars->addWidget(CPUGauge);
    bars->addWidget(RAMBar);

    auto *layout = new QVBoxLayout(PanelGauche);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The tree is moved out of whatever parent createViews gave it before the layout takes it.
    ShellTree->setParent(PanelGauche);
    layout->addWidget(ShellTree, 1);
    layout->addWidget(PanelBars);
    return PanelGauche;
}

// The column holds the path bar on top, then the tabs, which take every spare pixel, then the
// status strip. The tab pages are created without a parent; addTab gives them the tab widget as
// parent.
QWidget *TMainform::createRightPanel(QWidget *parent)
{
    PanelDroite = named(new QWidget(parent), "PanelDroite");
    RVPageControl = named(new QTabWidget(PanelDroite), "RVPageControl");
    RVPageControl->setDocumentMode(true);

    TabSheetObjets = named(new QWidget, "TabSheetObjets");
    ToolbarFichier = named(new QToolBar(TabSheetObjets), "ToolbarFichier");
    auto *objects = new QVBoxLayout(TabSheetObjets);
    objects->setContentsMargins(0, 0, 0, 0);
    objects->setSpacing(0);
    objects->addWidget(ToolbarFichier);
    // The list stack and the trash list both have stretch 1, so when both are visible they share
    // the extra height equally.
    objects->addWidget(createListStack(TabSheetObjets), 1);
    objects->addWidget(createTrashList(TabSheetObjets), 1);
    RVPageControl->addTab(TabSheetObjets, QStringLiteral("Dossiers et fichiers"));

    TabSheetGraf = named(new SizeChartPage, "TabSheetGraf");
    RVPageControl->addTab(TabSheetGraf, QStringLiteral("Graphiques"));
    // This must come after TabSheetGraf is assigned, since the connections are made to that page.
    connectChartPage();

    auto *layout = new QVBoxLayout(PanelDroite);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createPathBar(PanelDroite));
    layout->addWidget(RVPageControl, 1);
    layout->addWidget(createStatusPanel(PanelDroite));
    return PanelDroite;
}

// The row must stay a QHBoxLayout with ShellCombo directly in it. createParentButton casts it and
// inserts the up button before the combo and the refusal label right after it.
QWidget *TMainform::createPathBar(QWidget *parent)
{
    PanelPath = named(new QWidget(parent), "PanelPath");
    BoutonChemin = named(new QPushButton(QStringLiteral("Dossier courant"), PanelPath), "BoutonChemin");
    BoutonChemin->setToolTip(QStringLiteral("Copier le chemin dans le presse-papiers. Avec CTRL : dernier nom de dossier."));
    connect(BoutonChemin, &QPushButton::clicked, this, &TMainform::BoutonCheminClick);

    PanelNotifier = named(new QWidget(PanelPath), "PanelNotifier");
    auto *saver = named(new QToolButton(PanelNotifier), "ButtonEcransVeille");
    saver->setToolTip(QStringLiteral("ScreenSaver"));
    saver->setIcon(QIcon::fromTheme(QStringLiteral("preferences-desktop-screensaver")));
    // Themes without this icon get a text glyph, so the button never shows empty.
    if (saver->icon().isNull())
        saver->setText(QStringLiteral("◐"));
    saver->setAutoRaise(true);
    ButtonEcransVeille = saver;
    connect(saver, &QToolButton::clicked, this, &TMainform::ButtonEcransVeilleClick);

    auto *close = named(new QToolButton(PanelNotifier), "ButtonClose");
    close->setToolTip(QStringLiteral("Quitter"));
    close->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    if (close->icon().isNull())
        close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    // The close button starts hidden. When shown, it triggers ActionQuitter, so quitting here
    // follows the same path as the menu command.
    close->hide();
    ButtonClose = close;
    connect(close, &QToolButton::clicked, this, [this] { action(QStringLiteral("ActionQuitter"))->trigger(); });

    LEDNotifier = named(new TLedIndicator(PanelNotifier), "LEDNotifier");
    LEDNotifier->setToolTip(QStringLiteral("Notification système"));

    auto *notifier = tightRow(PanelNotifier);
    // PanelPath's row already has margins; zeroing these keeps the notifier buttons from being
    // inset twice.
    notifier->setContentsMargins(0, 0, 0, 0);
    notifier->addWidget(saver);
    notifier->addWidget(close);
    notifier->addWidget(LEDNotifier);

    auto *row = tightRow(PanelPath);
    row->addWidget(BoutonChemin);
    ShellCombo->setParent(PanelPath);
    row->addWidget(ShellCombo, 1);
    row->addWidget(PanelNotifier);
    return PanelPath;
}

// The folder-size button sits at the left. The stretch pushes the item count and the selection
// count to the right edge, each at least 160 px wide.
QWidget *TMainform::createStatusPanel(QWidget *parent)
{
    PanelStatusInfos = named(new QWidget(parent), "PanelStatusInfos");
    StatusNombreObjets = named(new QLabel(PanelStatusInfos), "StatusNombreObjets");
    StatusNombreObjets->setAlignment(Qt::AlignCenter);
    StatusSelection = named(new QLabel(PanelStatusInfos), "StatusSelection");
    StatusSelection->setAlignment(Qt::AlignCenter);
    StatusTailleDossier = named(new QPushButton(PanelStatusInfos), "StatusTailleDossier");
    StatusTailleDossier->setFlat(true);
    StatusTailleDossier->setCursor(Qt::PointingHandCursor);
    connect(StatusTailleDossier, &QPushButton::clicked, this, &TMainform::StatusTailleDossierClick);
    for (QLabel *pane : {StatusNombreObjets, StatusSelection}) {
        pane->setMinimumWidth(160);
        pane->setFrameShape(QFrame::StyledPanel);
        pane->setFrameShadow(QFrame::Sunken);
    }
    auto *row = tightRow(PanelStatusInfos);
    row->addWidget(StatusTailleDossier);
    row->addStretch(1);
    row->addWidget(StatusNombreObjets);
    row->addWidget(StatusSelection);
    return PanelStatusInfos;
}

void TMainform::createTreePopupMenu()
{
    // The entries start disabled; createTreeCommands() connects and enables them.
    ShellTreePopupMenu = named(new QMenu(this), "ShellTreePopupMenu");
    // The three entries are appended to m_treeMenuItems in this order: ExpandKids, ExpandFromHere,
    // CollapseFromHere. Code that reads the list by position depends on that order.
    QMenu *context = named(ShellTreePopupMenu->addMenu(QStringLiteral("Ravendole")), "RavendoleContext");
    const std::pair<const char *, const char *> items[] = {
        {"ExpandKids", "Développer la première série de dossiers enfants à partir d'ici"},
        {"ExpandFromHere", "Tout développer à partir de ce dossier"},
        {"CollapseFromHere", "Tout replier jusqu'à ce dossier"},
    };
    for (const auto &[name, caption] : items) {
        QAction *item = named(context->addAction(QString::fromUtf8(caption)), name);
        item->setEnabled(false);
        m_treeMenuItems.append(item);
    }
    ShellTreePopupMenu->addSeparator();
    // A right click only emits customContextMenuRequested under this policy. popup returns at
    // once, unlike the blocking exec of the list's menu.
    ShellTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ShellTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ShellTreePopupMenu->popup(ShellTree->viewport()->mapToGlobal(at)); });
}

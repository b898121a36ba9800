#include "Mainform.h"

#include "ActionRules.h"
#include "ErrorLog.h"
#include "ExplorerPreferences.h"
#include "FormLangue.h"
#include "Formatting.h"
#include "ImageForm.h"
#include "InstanceSlot.h"
#include "LanguageFile.h"
#include "MainformSettings.h"
#include "SettingsKey.h"
#include "ShredCommands.h"
#include "TransferCommands.h"
#include "System.h"
#include "VisualStyle.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

bool TMainform::ListBusy = false;

namespace {
const QString kSection = QStringLiteral("FenetrePrincipale");
const QString kMainform = QStringLiteral("Mainform");

// How long the window's thread is held: enabled by QT_LOGGING_RULES="ravendole.stall.debug=true",
// a 10 ms timer measures how late it fires and reports, once a second, the longest delay of
// that second. Off, it costs nothing.
Q_LOGGING_CATEGORY(lcStall, "ravendole.stall", QtWarningMsg)

void watchForStalls(QObject *owner)
{
    if (!lcStall().isDebugEnabled())
        return;
    constexpr int kTickMs = 10;
    constexpr int kTicksPerReport = 100;
    auto *timer = new QTimer(owner);
    timer->setTimerType(Qt::PreciseTimer);
    auto clock = std::make_shared<QElapsedTimer>();
    auto since = std::make_shared<QElapsedTimer>();
    auto longest = std::make_shared<qint64>(0);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, owner, [clock, since, longest, ticks] {
        *longest = std::max(*longest, clock->restart() - kTickMs);
        if (++*ticks < kTicksPerReport)
            return;
        qCDebug(lcStall).nospace() << "at " << since->elapsed() / 1000.0 << " s: longest stall of the window's thread in the last second: "
                                   << *longest << " ms";
        *longest = 0;
        *ticks = 0;
    });
    clock->start();
    since->start();
    timer->start(kTickMs);
}
} // namespace

TMainform::TMainform(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(kMainform);
    setWindowTitle(QStringLiteral("Ravendole"));
    // Desktops without an icon theme of their own still show the actions' icons.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    createActions();
    createContainers();
    createCommands();
    createMainMenu();
    createFilesToolbar();
    createTreeCommands();
    watchColumnWidths();
    createHabits();
    FormCreate();
    watchForStalls(this);
}

TMainform::~TMainform()
{
    FormDestroy();
}

QAction *TMainform::action(const QString &name) const
{
    return m_actions.value(name);
}

// ---------------------------------------------------------------------------------------------
// Creation

void TMainform::FormCreate()
{
    FSelectionTasks = 0;
    FFirstPaint = false;
    // The settings root exists before anything reads it.
    settingsGuard([] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        key.openKey(QString(), true);
    });

    OpenLanguageFile();
    FClosing = false;
    FSnapshotRestored = false;
    FPrepared = false;
    FStartupDone = false;
    StatusSelection->clear();
    CurrentFolder.clear();
    FBarreDeTitre = true;

    applyStartPreferences();
    m_imageForm = new TImageForm(this);
    createIndicators();
}

void TMainform::OpenLanguageFile()
{
    m_languageNumber = chooseLanguageNumber(this);
    installToolkitTranslations(m_languageNumber);
    applyLanguageLocale(m_languageNumber);
    const QString path = languageFilePath(m_languageNumber);
    if (!path.isEmpty()) {
        auto file = std::make_unique<LanguageFile>();
        if (file->load(path))
            m_languageFile = std::move(file);
    }
    setAppLanguageFile(m_languageFile.get());
    ApplyLanguageTexts(kSection);
}

void TMainform::ApplyLanguageTexts(const QString &section)
{
    ApplyLanguageTexts(m_languageFile.get(), section);
}

void TMainform::ApplyLanguageTexts(const LanguageFile *file, const QString &section)
{
    if (!file)
        return;
    applyWindowTexts(file, this, kMainform, section);

    // A menu entry with a caption of its own keeps it when its action's caption changes.
    for (QAction *item : std::as_const(m_menuItems)) {
        const QString caption = file->text(section, QStringLiteral("Mainform.MenuPrincipal.%1.Caption").arg(item->objectName()));
        if (!caption.isEmpty()) {
            item->setProperty("rvOwnCaption", true);
            item->setText(caption);
        }
    }
    // The refresh button shows its action: the caption goes to the action.
    if (const QString caption = file->text(section, QStringLiteral("Mainform.ButtonActualiser.Caption")); !caption.isEmpty())
        action(QStringLiteral("ActionActualiser"))->setText(caption);
    // The tree's shortcut menu takes keys without the window's name.
    for (QAction *item : std::as_const(m_treeMenuItems)) {
        if (const QString caption = file->text(section, item->objectName() + QStringLiteral(".Caption")); !caption.isEmpty())
            item->setText(caption);
    }
}

void TMainform::applyStartPreferences()
{
    const auto [style, priority] = ExplorerPreferences::loadStart();
    // Applied outside the guard: neither a style box nor a refused priority is a settings error.
    if (!style.isNull())
        applyVisualStyleOrTell(style, this);
    if (priority)
        applyProcessPriority(*priority);
}

void TMainform::applyProcessPriority(int index)
{
    int nice = 0;
    if (!niceForPriorityIndex(index, &nice))
        return;
    const QString error = rv::platform::setProcessNice(nice);
    if (!error.isEmpty())
        handleUnhandledError(RvError(QStringLiteral("Priorité du processus : %1").arg(error), "Mainform"));
}

// ---------------------------------------------------------------------------------------------
// Showing

void TMainform::setVisible(bool visible)
{
    // The place, the panels and the frame are settled before the window first appears.
    if (visible && !m_shown) {
        m_shown = true;
        FormShow();
    }
    QMainWindow::setVisible(visible);
}

void TMainform::FormShow()
{
    const MainformSettings stored = MainformSettings::load();
    placeWindow(stored.place);
    StatusNombreObjets->clear();
    StatusSelection->clear();
    StatusTailleDossier->setText(QString());
    setWindowTitle(QStringLiteral("Ravendole"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Ravendole"));
    loadLeftPanelWidth(stored.leftWidth);
    loadViewPreferences(stored);
    loadThumbnailSize();
    checkSnapshotStartMode();
    LoadColumnWidths();
    RestoreSnapshot();   // FSnapshotRestored once the last state is replayed
    importOldFavourites();
}

void TMainform::placeWindow(const WindowPlace &stored)
{
    const QPoint wanted(stored.left.value_or(50), stored.top.value_or(10));
    const QRect area = availableAreaAt(wanted);
    resize(stored.width.value_or(area.width() / 4 * 3), stored.height.value_or(area.height() / 4 * 3));
    // A second instance opens offset from the first; either keeps its whole frame on screen.
    const int offset = 32 * (rv::platform::instanceSlot() % 8);
    move(wanted + QPoint(offset, offset));
    keepFrameOnScreen();
}

void TMainform::loadLeftPanelWidth(std::optional<int> stored)
{
    const int leftWidth = stored.value_or(width() / 4);
    if (!stored)
        MainformSettings::storeLeftWidth(leftWidth);
    m_leftWidth = leftWidth;
    rvSplitter->setSizes({leftWidth, qMax(0, width() - leftWidth - rvSplitter->handleWidth())});
}

void TMainform::loadViewPreferences(const MainformSettings &stored)
{
    MenuItemGaugeMemoire1->setChecked(stored.gauge.value_or(true));
    MenuFichiersToolbar->setChecked(stored.filesBar.value_or(true));
    MenuGraphiquesToolbar->setChecked(stored.chartBar.value_or(true));
    MenuItemGraphiquesToolbarClick();
    FBarreDeTitre = stored.titleBar.value_or(true);
    applyViewPreferences();
    applyToolbarLook();
    MenuBarre2Titre->setChecked(FBarreDeTitre);
    SetTitleBar(FBarreDeTitre);
}

// ---------------------------------------------------------------------------------------------
// First paint and the two deferred steps

bool TMainform::eventFilter(QObject *watched, QEvent *event)
{
    columnWidthsEvent(watched, event);
    if (watched == PanelMain && event->type() == QEvent::Paint && !FFirstPaint) {
        FFirstPaint = true;
        // The window manager's frame is known now: the title bar too must be on screen.
        QMetaObject::invokeMethod(this, &TMainform::keepFrameOnScreen, Qt::QueuedConnection);
        // Both steps run once the window is on screen, in this order.
        QMetaObject::invokeMethod(this, &TMainform::firstDeferredStep, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &TMainform::secondDeferredStep, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainform::firstDeferredStep()
{
    if (FPrepared)
        return;
    FPrepared = true;
    rebuildFavouritesMenu();
    applyGaugeLook();
    setActionEnabled(QStringLiteral("ActionShredder"), false);
    setActionEnabled(QStringLiteral("ActionDateHeure"), false);
}

void TMainform::secondDeferredStep()
{
    // Whatever fails on the way, start-up ends: the handlers must not stay asleep.
    try {
        UpdateObjectCount();
        MenuItemGaugeMemoireClick();
        MenuItemObjetsToolbarClick();
        MenuItemGraphiquesToolbarClick();
        StatusTailleDossier->setEnabled(true);
        StatusTailleDossier->hide();
        QApplication::restoreOverrideCursor();
        watchDriveRoots();
        if (const QString folder = treeSelectedFolder(); !folder.isEmpty())
            CurrentFolder = folder;
        ApplyColumnWidths();
        redrawShownFolder();
        RVPageControl->setCurrentIndex(0);
    } catch (const std::exception &error) {
        handleUnhandledError(error);
    }
    FStartupDone = true;
    if (selectedCount() > 0)
        CalculSelection();
    UpdateActionStates(true);
    CheckMAJ();
}

// ---------------------------------------------------------------------------------------------
// Closing and destruction

void TMainform::closeEvent(QCloseEvent *event)
{
    if (stopRunningWork()) {
        event->ignore();   // the window closes once the work has stopped
        return;
    }
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TMainform::stopRunningWork()
{
    if (m_quitPending)
        return true;
    if (!isShredRunning() && !(m_transfer && m_transfer->isBusy()))
        return false;
    // Transfers run beside the window: a quit asks before it cancels one.
    if (m_transfer && !m_transfer->confirmStop())
        return true;
    // Cancelled, not waited for here: the window stays disabled until both workers have
    // ended, then the close comes again. A close asked while the list was busy still stores
    // nothing.
    m_quitPending = true;
    setEnabled(false);
    const bool listWasBusy = ListBusy;
    auto running = std::make_shared<int>(2);
    const auto oneStopped = [this, running, listWasBusy] {
        if (--*running > 0)
            return;
        m_quitPending = false;
        ListBusy = ListBusy || listWasBusy;
        // Queued: the last worker's end handler returns before the window goes.
        QMetaObject::invokeMethod(this, [this] {
            setEnabled(true);
            close();
        }, Qt::QueuedConnection);
    };
    stopShred(oneStopped);
    m_transfer->stop(oneStopped);
    return true;
}

bool TMainform::FormCloseQuery()
{
    if (ListBusy) {
        // The list is half rebuilt: what it shows is not worth keeping.
        ListBusy = false;
        return true;
    }
    FClosing = true;
    const QList<int> sizes = rvSplitter->sizes();
    MainformSettings settings;
    settings.place = {pos().y(), pos().x(), width(), height()};
    settings.leftWidth = sizes.value(0) > 0 ? sizes.value(0) : m_leftWidth;
    settings.gauge = MenuItemGaugeMemoire1->isChecked();
    settings.filesBar = MenuFichiersToolbar->isChecked();
    settings.chartBar = MenuGraphiquesToolbar->isChecked();
    settings.titleBar = FBarreDeTitre;
    settings.store();
    SaveSnapshot();
    return true;
}

void TMainform::FormDestroy()
{
    // A selection task still weighing a large folder stops at its next entry; its end
    // handler dies with the window.
    m_cancelTasks->store(true);
    m_selectionWatcher.disconnect(this);
    m_updateWatcher.disconnect(this);
    m_partitionWatcher.disconnect(this);
    delete m_imageForm;
    setAppLanguageFile(nullptr);
    m_languageFile.reset();
}

// ---------------------------------------------------------------------------------------------
// Title bar and window place

void TMainform::SetTitleBar(bool visible)
{
    const bool frameless = !visible;
    if (windowFlags().testFlag(Qt::FramelessWindowHint) != frameless) {
        const bool wasVisible = isVisible();
        const QPoint place = pos();
        // Changing the frame recreates the native window, which hides it.
        setWindowFlag(Qt::FramelessWindowHint, frameless);
        move(place);
        if (wasVisible)
            show();
    }
    ButtonClose->setVisible(frameless);
}

void TMainform::MenuBarre2TitreClick()
{
    FBarreDeTitre = MenuBarre2Titre->isChecked();
    SetTitleBar(FBarreDeTitre);
}

void TMainform::Psitionnerlafentre001Click()
{
    SetTitleBar(true);
    move(20, 20);
}

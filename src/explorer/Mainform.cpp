#include "Mainform.h"

#include "ActionRules.h"
#include "ErrorLog.h"
#include "FormLangue.h"
#include "Formatting.h"
#include "ImageForm.h"
#include "LanguageFile.h"
#include "SettingsKey.h"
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
const QString kPreferences = QStringLiteral("Preferences");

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
    QString style;
    std::optional<int> priority;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kPreferences, true))
            return;
        if (!key.valueExists(QStringLiteral("ComboShredderMethod.ItemIndex")))
            key.writeInteger(QStringLiteral("ComboShredderMethod.ItemIndex"), 1);
        if (key.valueExists(QStringLiteral("ComboBStyle"))) {
            style = key.readString(QStringLiteral("ComboBStyle"));
        } else {
            key.writeString(QStringLiteral("ComboBStyle"), QStringLiteral("Windows"));
            style = QStringLiteral("Windows");
        }
        if (key.valueExists(QStringLiteral("RadioGroupPriority.ItemIndex")))
            priority = key.readInteger(QStringLiteral("RadioGroupPriority.ItemIndex"));
        else
            key.writeInteger(QStringLiteral("RadioGroupPriority.ItemIndex"), 1);
    });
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
    placeWindow();
    StatusNombreObjets->clear();
    StatusSelection->clear();
    StatusTailleDossier->setText(QString());
    setWindowTitle(QStringLiteral("Ravendole"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Ravendole"));
    loadLeftPanelWidth();
    loadViewPreferences();
    // The snapshot of the last session is restored by its own step; until it exists the
    // window starts on the user's home folder rather than on an empty list.
    showStartFolder();
    FSnapshotRestored = true;
}

void TMainform::placeWindow()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    int top = 10, left = 50, width = area.width() / 4 * 3, height = area.height() / 4 * 3;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (!key.openKey(kMainform, false))
            return;
        for (auto [name, field] : {std::pair{"Height", &height}, {"Width", &width}, {"Top", &top}, {"Left", &left}}) {
            if (key.valueExists(QLatin1String(name)))
                *field = key.readInteger(QLatin1String(name));
        }
    });
    // A stored place off the screen is applied as it is: "Positionner la fenêtre à 0,0"
    // brings the window back.
    resize(width, height);
    move(left, top);
}

void TMainform::loadLeftPanelWidth()
{
    int leftWidth = width() / 4;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kMainform, true))
            return;
        if (key.valueExists(QStringLiteral("PanelGauche.Width")))
            leftWidth = key.readInteger(QStringLiteral("PanelGauche.Width"));
        else
            key.writeInteger(QStringLiteral("PanelGauche.Width"), leftWidth);
    });
    m_leftWidth = leftWidth;
    rvSplitter->setSizes({leftWidth, qMax(0, width() - leftWidth - rvSplitter->handleWidth())});
}

void TMainform::loadViewPreferences()
{
    bool gauge = true, filesBar = true, chartBar = true, titleBar = true;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (!key.openKey(kMainform, false))
            return;
        for (auto [name, field] : {std::pair{"miGaugeMemoire.Checked", &gauge}, {"miObjetsToolbar.Checked", &filesBar},
                                   {"miGraphiquesToolbar.Checked", &chartBar}, {"FBarreDeTitre", &titleBar}}) {
            if (key.valueExists(QLatin1String(name)))
                *field = key.readBool(QLatin1String(name));
        }
    });
    MenuItemGaugeMemoire1->setChecked(gauge);
    MenuFichiersToolbar->setChecked(filesBar);
    MenuGraphiquesToolbar->setChecked(chartBar);
    MenuItemGraphiquesToolbarClick();
    FBarreDeTitre = titleBar;
    applyViewPreferences();
    applyToolbarLook();
    MenuBarre2Titre->setChecked(FBarreDeTitre);
    SetTitleBar(FBarreDeTitre);
}

// ---------------------------------------------------------------------------------------------
// First paint and the two deferred steps

bool TMainform::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PanelMain && event->type() == QEvent::Paint && !FFirstPaint) {
        FFirstPaint = true;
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
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TMainform::FormCloseQuery()
{
    if (ListBusy) {
        // The list is half rebuilt: what it shows is not worth keeping.
        ListBusy = false;
        return true;
    }
    FClosing = true;
    const QRect place(pos(), size());
    const QList<int> sizes = rvSplitter->sizes();
    const int leftWidth = sizes.value(0) > 0 ? sizes.value(0) : m_leftWidth;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kMainform, true))
            return;
        key.writeInteger(QStringLiteral("Top"), place.top());
        key.writeInteger(QStringLiteral("Left"), place.left());
        key.writeInteger(QStringLiteral("Width"), place.width());
        key.writeInteger(QStringLiteral("Height"), place.height());
        key.writeInteger(QStringLiteral("PanelGauche.Width"), leftWidth);
        key.writeBool(QStringLiteral("miGaugeMemoire.Checked"), MenuItemGaugeMemoire1->isChecked());
        key.writeBool(QStringLiteral("miObjetsToolbar.Checked"), MenuFichiersToolbar->isChecked());
        key.writeBool(QStringLiteral("miGraphiquesToolbar.Checked"), MenuGraphiquesToolbar->isChecked());
        key.writeBool(QStringLiteral("FBarreDeTitre"), FBarreDeTitre);
    });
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

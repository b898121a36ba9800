// The update check at start and the live indicators of the main window.
#include "BackgroundPool.h"
#include "Formatting.h"
#include "Mainform.h"
#include "MountWatch.h"
#include "PartitionSummary.h"
#include "RVShellLink.h"
#include "SettingsKey.h"
#include "UpdateCheck.h"
#include "Volumes.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include <cmath>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString kSection = QStringLiteral("FenetrePrincipale");
}

// ---------------------------------------------------------------------------------------------
// Update check

void TMainform::CheckMAJ()
{
    // On the background pool, never waited for: a site that does not answer must not hold the
    // window's exit, and the request ends on its own at its deadline.
    connect(&m_updateWatcher, &QFutureWatcher<void>::finished, this, &TMainform::CheckMAJEnded,
            Qt::UniqueConnection);
    const QUrl url = updateCheckUrl();
    const QString local = ExeFileVersion();
    m_updateWatcher.setFuture(QtConcurrent::run(rv::platform::backgroundPool(), [url, local] {
        rv::platform::lowerBackgroundPriority();
        runUpdateCheck(url, local);
    }));
}

void TMainform::CheckMAJEnded()
{
    if (FClosing)
        return;
    QString version;
    settingsGuard([&] { version = recordedNewVersion(); });
    if (version.isEmpty())
        return;
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), appText(kSection, QStringLiteral("StrNvlVersion")),
                    QMessageBox::Ok, this);
    box.exec();
}

// ---------------------------------------------------------------------------------------------
// Gauges

void TMainform::createIndicators()
{
    // Reading /proc/stat takes a few microseconds: sampling on this thread costs nothing and
    // needs no hand-over.
    CpuMonitor = new QTimer(this);
    CpuMonitor->setInterval(250);
    connect(CpuMonitor, &QTimer::timeout, this, &TMainform::CpuMonitorSample);
    m_cpuLast = rv::platform::cpuTimes();
    CpuMonitor->start();
    RVDeviceMonitor = new rv::platform::MountTableWatcher(this);
    connect(RVDeviceMonitor, &rv::platform::MountTableWatcher::changed, this, &TMainform::RVDeviceMonitorDeviceDisconect);
    connect(&m_partitionWatcher, &QFutureWatcher<QString>::finished, this, &TMainform::ShowPartInfoEnded);
}

void TMainform::applyGaugeLook()
{
    // The colours are BGR numbers of the original design: (B << 16) | (G << 8) | R.
    const auto colour = [](quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); };
    const std::pair<QProgressBar *, std::pair<quint32, quint32>> looks[] = {
        {CPUGauge, {15460607, 10259967}}, {RAMBar, {15785935, 14919026}}};
    for (const auto &[gauge, colours] : looks) {
        gauge->setOrientation(Qt::Horizontal);
        gauge->setTextVisible(false);
        gauge->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; }"
                                            " QProgressBar::chunk { background: %2; }")
                                 .arg(colour(colours.first).name(), colour(colours.second).name()));
    }
}

void TMainform::CpuMonitorSample()
{
    const rv::platform::CpuTimes now = rv::platform::cpuTimes();
    const double use = rv::platform::cpuUsePercent(m_cpuLast, now);
    m_cpuLast = now;
    CPUGauge->setValue(use < 0 ? 0 : qBound(0, int(std::lround(use)), 100));
}

void TMainform::showMemoryLoad()
{
    const int load = rv::platform::memoryStatus().loadPercent();
    RAMBar->setValue(load);
    RAMBar->setToolTip(appText(kSection, QStringLiteral("StrRAMOccupee")) + QStringLiteral(" %1 %").arg(load));
    CPUGauge->show();
}

// ---------------------------------------------------------------------------------------------
// Partition summary and disk removal

void TMainform::indicatorsFolderChanged(const QString &folder)
{
    m_shownVolume = rv::platform::volumeOf(folder).mountPoint;
    for (const rv::platform::Volume &v : rv::platform::driveVolumes()) {
        if (v.mountPoint == folder) {
            ShowPartInfo(folder);
            return;
        }
    }
}

void TMainform::ShowPartInfo(const QString &root)
{
    setMenuStatusText(QString());
    const PartitionWords words = partitionWords(m_languageNumber);
    // A device that is slow to answer holds the pool thread, not the window.
    m_partitionWatcher.setFuture(QtConcurrent::run(rv::platform::backgroundPool(), [root, words] {
        rv::platform::lowerBackgroundPriority();
        return partitionSummary(root, words);
    }));
}

void TMainform::ShowPartInfoEnded()
{
    if (FClosing || m_partitionWatcher.isCanceled())
        return;
    setActionEnabled(QStringLiteral("ActionDOS"), true);
    setMenuStatusText(m_partitionWatcher.result());
}

void TMainform::RVDeviceMonitorDeviceDisconect()
{
    if (FClosing || CurrentFolder.isEmpty() || m_shownVolume.isEmpty() || m_shownVolume == QLatin1String("/"))
        return;
    for (const rv::platform::Volume &v : rv::platform::mountedVolumes()) {
        if (v.mountPoint == m_shownVolume)
            return;
    }
    // The volume of the shown folder is gone: go back to the system root.
    m_shownVolume.clear();
    if (treeSelectedFolder() != CurrentFolder)
        return;
    m_shellLink->navigate(QStringLiteral("/"));
    QApplication::beep();
}

#include "MachineInfo.h"

#include <QFile>
#include <QList>

#include <csetjmp>
#include <cstdarg>

extern "C" {
#include <pci/pci.h>
}

namespace rv::platform {

namespace {

// Small kernel and firmware files only: nothing here is larger than a few hundred KiB.
QByteArray readSmallFile(const QString &path, qint64 limit = 4 * 1024 * 1024)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

QString readLine(const QString &path)
{
    return QString::fromUtf8(readSmallFile(path, 4096)).trimmed();
}

// The number after "Name:" on the line of /proc/meminfo that starts with 'name', in kB.
quint64 meminfoKilobytes(const QByteArray &text, const QByteArray &name)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toULongLong();
    }
    return 0;
}

// libpci reports a fatal error by calling this function, which must not return: jump back to
// the caller instead of letting the library end the process.
thread_local std::jmp_buf *t_pciEscape = nullptr;

__attribute__((noreturn)) void pciFatal(char *, ...)
{
    std::longjmp(*t_pciEscape, 1);
}

void pciQuiet(char *, ...) {}

} // namespace

QByteArray smbiosTable()
{
    return readSmallFile(QStringLiteral("/sys/firmware/dmi/tables/DMI"));
}

BoardIdentity boardIdentity()
{
    const QString dir = QStringLiteral("/sys/class/dmi/id/");
    return {readLine(dir + QLatin1String("board_vendor")), readLine(dir + QLatin1String("board_name")),
            readLine(dir + QLatin1String("board_version"))};
}

QByteArray osReleaseText()
{
    const QByteArray text = readSmallFile(QStringLiteral("/etc/os-release"), 65536);
    return text.isEmpty() ? readSmallFile(QStringLiteral("/usr/lib/os-release"), 65536) : text;
}

QByteArray cpuInfoText()
{
    return readSmallFile(QStringLiteral("/proc/cpuinfo"));
}

int MemoryStatus::loadPercent() const
{
    if (totalBytes == 0 || availableBytes > totalBytes)
        return 0;
    return int((totalBytes - availableBytes) * 100 / totalBytes);
}

MemoryStatus memoryStatus()
{
    const QByteArray text = readSmallFile(QStringLiteral("/proc/meminfo"), 65536);
    return {meminfoKilobytes(text, "MemTotal") * 1024, meminfoKilobytes(text, "MemAvailable") * 1024};
}

CpuTimes cpuTimes()
{
    // "cpu  user nice system idle iowait irq softirq steal guest guest_nice"; guest time is
    // already inside user and nice.
    const QByteArray line = readSmallFile(QStringLiteral("/proc/stat"), 4096).split('\n').value(0);
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 5 || fields.at(0) != "cpu")
        return {};
    CpuTimes times;
    for (int i = 1; i < fields.size() && i <= 8; ++i) {
        const quint64 value = fields.at(i).toULongLong();
        times.total += value;
        if (i != 4 && i != 5)   // idle and iowait are not use
            times.busy += value;
    }
    times.valid = true;
    return times;
}

double cpuUsePercent(const CpuTimes &before, const CpuTimes &after)
{
    if (!before.valid || !after.valid || after.total <= before.total || after.busy < before.busy)
        return -1;
    return double(after.busy - before.busy) * 100.0 / double(after.total - before.total);
}

GraphicsAdapter firstGraphicsAdapter()
{
    GraphicsAdapter adapter;
    std::jmp_buf escape;
    pci_access *volatile access = nullptr;
    t_pciEscape = &escape;
    if (setjmp(escape) == 0) {
        access = pci_alloc();
        access->error = pciFatal;
        access->warning = pciQuiet;
        access->debug = pciQuiet;
        pci_init(access);
        pci_scan_bus(access);
        for (pci_dev *dev = access->devices; dev; dev = dev->next) {
            pci_fill_info(dev, PCI_FILL_IDENT | PCI_FILL_CLASS);
            if ((dev->device_class >> 8) != 0x03)
                continue;
            char name[512] = {};
            pci_lookup_name(access, name, sizeof name, PCI_LOOKUP_VENDOR | PCI_LOOKUP_DEVICE,
                            dev->vendor_id, dev->device_id);
            adapter.name = QString::fromUtf8(name).trimmed();
            const QString slot = QString::asprintf("/sys/bus/pci/devices/%04x:%02x:%02x.%d/", dev->domain,
                                                   dev->bus, dev->dev, dev->func);
            adapter.memoryBytes = readLine(slot + QLatin1String("mem_info_vram_total")).toULongLong();
            break;
        }
    }
    if (access)
        pci_cleanup(access);
    t_pciEscape = nullptr;
    return adapter;
}

} // namespace rv::platform

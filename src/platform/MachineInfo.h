#pragma once
// Facts about the machine as the kernel and the firmware tell them. Every function reads its
// source afresh, shares nothing and may be called from any thread; a source that cannot be
// read gives an empty or zero answer, never an error.
#include <QByteArray>
#include <QString>

namespace rv::platform {

// The raw SMBIOS structure table (/sys/firmware/dmi/tables/DMI); empty when it cannot be read
// (it is readable by root only on most systems).
QByteArray smbiosTable();

// The motherboard as the firmware names it (/sys/class/dmi/id), each part trimmed.
struct BoardIdentity
{
    QString manufacturer;
    QString model;
    QString version;
};
BoardIdentity boardIdentity();

// The text of /etc/os-release (or /usr/lib/os-release).
QByteArray osReleaseText();

// The text of /proc/cpuinfo.
QByteArray cpuInfoText();

// Physical memory from /proc/meminfo; zero when unknown.
struct MemoryStatus
{
    quint64 totalBytes = 0;
    quint64 availableBytes = 0;
    // The share of memory in use, 0–100, rounded down; 0 when the total is unknown.
    int loadPercent() const;
};
MemoryStatus memoryStatus();

// The processor time counters of the first line of /proc/stat, in clock ticks. valid is
// false when it could not be read.
struct CpuTimes
{
    quint64 busy = 0;
    quint64 total = 0;
    bool valid = false;
};
CpuTimes cpuTimes();
// The processor use between two readings, 0–100; -1 when either reading is invalid or no
// time passed.
double cpuUsePercent(const CpuTimes &before, const CpuTimes &after);

// The first display adapter on the PCI bus (class 03xx). memoryBytes is its own memory when
// its driver tells it (amdgpu's mem_info_vram_total), else 0. An empty name when there is none
// or the bus cannot be read.
struct GraphicsAdapter
{
    QString name;
    quint64 memoryBytes = 0;
};
GraphicsAdapter firstGraphicsAdapter();

} // namespace rv::platform

// Feeds arbitrary bytes to the SMBIOS structure walker: a damaged or hostile firmware table
// must never make it crash, hang or read out of bounds.
#include "MachineFacts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray table(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)processorListText(smbiosProcessors(table));
    (void)cpuinfoProcessors(table);
    (void)operatingSystemName(table);
    return 0;
}

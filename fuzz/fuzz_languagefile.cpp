// Feeds arbitrary bytes to the language-file reader: decoding (BOMs, UTF-8 validation, the
// Windows-1252 fallback) and the section/key parser must never crash, hang or read out of
// bounds, whatever a user drops beside the executable.
#include "LanguageFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LanguageFile file;
    file.parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Lookups walk the parsed tables, with keys taken from the input itself.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size < 64 ? size : 64));
    const QString key = LanguageFile::decode(bytes);
    (void)file.text(QStringLiteral("FenetrePrincipale"), key);
    (void)file.text(key, key);
    return 0;
}

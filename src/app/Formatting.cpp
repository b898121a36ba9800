/*
 * Holds the program-wide formatting state: a function-local FormatSettings record and an atomic
 * pointer to the LanguageFile. It formats sizes, counts, bus names and versions with that state.
 * setAppLocale and setAppLanguageFile write the state; appText, FormatSize and BusTypeText read
 * it. It also maps the Windows shell folder identifiers to the XDG folders of rv::platform, and
 * AppDataFolder builds the program's data path on top of them.
 */
#include "Formatting.h"

#include "FileStatus.h"
#include "LanguageFile.h"
#include "System.h"
#include "UserDirs.h"
#include "Version.h"
#include "Volumes.h"

#include <QDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
FormatSettings &formatSettings()
{
    // Built on the first call, a thread-safe initialisation in C++. It holds the system locale
    // until setAppLocale replaces it; the separators stay "," and "." whatever the locale.
    static FormatSettings settings{QLocale::system()};
    return settings;
}
} // namespace

const FormatSettings &AppFormatSettings()
{
    return formatSettings();
}

bool takesSingular(qint64 count)
{
    // French counts -1, 0 and 1 as singular, English only 1 and -1: 0 gives "0 octet" but "0
    // bytes".
    if (AppFormatSettings().locale.language() == QLocale::French)
        return count > -2 && count < 2;
    return count == 1 || count == -1;
}

void setAppLocale(const QLocale &locale)
{
    formatSettings().locale = locale;
    // Also sets QLocale's default, so a QLocale() built anywhere else follows the program's
    // language.
    QLocale::setDefault(locale);
}

namespace {
// The file itself is not owned here; only the pointer is shared, and it is stored and read
// atomically.
std::atomic<const LanguageFile *> s_language{nullptr};
const QString kMainSection = QStringLiteral("FenetrePrincipale");
} // namespace

namespace {

QString languagePlatformWord(const char *key)
{
    return appText(QStringLiteral("ErreursSysteme"), QLatin1String(key));
}

} // namespace

const LanguageFile *appLanguageFile() { return s_language.load(); }

void setAppLanguageFile(const LanguageFile *file)
{
    s_language.store(file);
    // While a file is set, the platform layer takes its words from the "ErreursSysteme" section;
    // null removes that source.
    rv::platform::setWordSource(file ? &languagePlatformWord : nullptr);
}

QString appText(const QString &section, const QString &key)
{
    const LanguageFile *file = appLanguageFile();
    return file ? file->text(section, key) : QString();
}

QString FormatSize(quint64 bytes)
{
    return FormatSize(bytes, appLanguageFile());
}

QString FormatSize(quint64 bytes, const LanguageFile *language)
{
    return FormatSize(bytes, sizeWords(language));
}

SizeWords sizeWords(const LanguageFile *language)
{
    // With a null language every word is empty, so FormatSize prints the number, a blank and no
    // unit.
    const auto word = [language](const char *key) {
        return language ? language->text(kMainSection, QLatin1String(key)) : QString();
    };
    return {word("STR_FILE_SIZE_IN_BT"), word("STR_FILE_SIZE_IN_KB"), word("STR_FILE_SIZE_IN_MB"),
            word("STR_FILE_SIZE_IN_GB"), word("STR_FILE_SIZE_IN_TB"), word("STR_FILE_SIZE_IN_BYTE")};
}

SizeWords appSizeWords()
{
    return sizeWords(appLanguageFile());
}

namespace {
// Whether bytes / 2^shift, rounded to two decimals, reaches 1024.
bool roundsToNextUnit(quint64 bytes, int shift)
{
    char buffer[64];
    // e.g. 1048575 bytes at shift 10 is 1023.999..., which prints as "1024.00", so the size moves
    // up a unit.
    std::snprintf(buffer, sizeof buffer, "%.2Lf", static_cast<long double>(bytes) / static_cast<long double>(1ULL << shift));
    return std::strtold(buffer, nullptr) >= 1024.0L;
}
} // namespace

QString FormatSize(quint64 bytes, const SizeWords &words)
{
    const auto scaled = [&](int shift, const QString &unit) -> QString {
        // Extended precision, as the sizes of files near 2^64 need all their digits.
        const long double value = static_cast<long double>(bytes) / static_cast<long double>(1ULL << shift);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2Lf", value);
        QString text = QString::fromLatin1(buffer);
        // The "." that snprintf prints is swapped for the program's decimal separator, giving e.g.
        // "12,34".
        text.replace(QLatin1Char('.'), AppFormatSettings().decimalSeparator);
        return text + QLatin1Char(' ') + unit;
    };
    // Sizes up to and including 1024 are shown as whole bytes: 1024 gives "1024 octets", 1025
    // gives "1,00 Ko".
    if (bytes <= 1024) {
        // The singular word is used only for 0 or 1 bytes, when the language takes the singular
        // and the file has that word.
        const bool singular = bytes < 2 && takesSingular(qint64(bytes)) && !words.byte.isEmpty();
        return QString::number(bytes) + QLatin1Char(' ') + (singular ? words.byte : words.bytes);
    }
    // The unit is chosen on the rounded value: a count that would show as "1024,00" of one
    // unit shows as "1,00" of the next.
    const QString units[] = {words.kilo, words.mega, words.giga, words.tera, QStringLiteral("PiB"), QStringLiteral("EiB")};
    int shift = 10;
    // The unit moves up while the size exceeds the next power or would round to 1024. For example,
    // 2^20 bytes is not above 2^20 but rounds to 1024.00 at shift 10, so it shows as "1,00 Mo".
    // 5·2^30 stops at shift 30, giving "5,00 Go". The loop stops at shift 60, which is EiB.
    while (shift < 60 && (bytes > (1ULL << (shift + 10)) || roundsToNextUnit(bytes, shift)))
        shift += 10;
    return scaled(shift, units[shift / 10 - 1]);
}

QString FormatCount(qint64 count)
{
    QString digits = QString::number(count);
    if (count < 1000)
        return digits;
    // The separator goes every three digits from the right: "1234567" becomes "1234.567", then
    // "1.234.567".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, AppFormatSettings().thousandSeparator);
    return digits;
}

QString SpecialFolderPath(int csidl)
{
    using namespace rv::platform;
    // Identifiers that are not listed, and the history folder, give an empty text.
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return userDir(QStringLiteral("DESKTOP"));
    case CSIDL_PERSONAL: return userDir(QStringLiteral("DOCUMENTS"));
    case CSIDL_MYMUSIC: return userDir(QStringLiteral("MUSIC"));
    case CSIDL_MYVIDEO: return userDir(QStringLiteral("VIDEOS"));
    case CSIDL_MYPICTURES: return userDir(QStringLiteral("PICTURES"));
    case CSIDL_TEMPLATES: return userDir(QStringLiteral("TEMPLATES"));
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: return dataHome();
    case CSIDL_INTERNET_CACHE: return cacheHome();
    // The folders of links to recent documents and of cookies that desktops keep as folders
    // of their own (KDE). No desktop keeps its browsing history as a folder: not set.
    case CSIDL_RECENT: return dataHome() + QLatin1String("/RecentDocuments");
    case CSIDL_COOKIES: return dataHome() + QLatin1String("/kcookiejar");
    case CSIDL_HISTORY: return {};
    case CSIDL_PROFILE: return homeFolder();
    default: return {};
    }
}

QString AppDataFolder()
{
    return SpecialFolderPath(CSIDL_APPDATA) + QLatin1String("/Veltrane/Ravendole/");
}

QString ExeFileVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(RV_VERSION_MAJOR).arg(RV_VERSION_MINOR).arg(RV_VERSION_PATCH).arg(RV_VERSION_TWEAK + 0);
}

QString DriveFileSystem(const QString &path)
{
    return rv::platform::volumeOf(path).fsType;
}

int DriveBusType(const QString &path)
{
    return rv::platform::busTypeOf(path);
}

QString BusTypeText(int busType)
{
    // Numbers that are not listed, 0, 15 and 16 among them, give the language's word. That word is
    // empty when no language file is set.
    switch (busType) {
    case 1: return QStringLiteral("SCSI");
    case 2: return QStringLiteral("ATAPI");
    case 3: return QStringLiteral("ATA");
    case 4: return QStringLiteral("1394");
    case 5: return QStringLiteral("SSA");
    case 6: return QStringLiteral("Fibre");
    case 7: return QStringLiteral("USB");
    case 8: return QStringLiteral("RAID");
    case 9: return QStringLiteral("iSCSI");
    case 10: return QStringLiteral("SAS");
    case 11: return QStringLiteral("SATA");
    case 12: return QStringLiteral("SD");
    case 13: return QStringLiteral("MMC");
    case 14: return QStringLiteral("Virtual");
    case 17: return QStringLiteral("NVMe");
    case 127: return QStringLiteral("MaxReserved");
    default: return appText(kMainSection, QStringLiteral("StrBusInconnu"));
    }
}

qint64 ParseVersion(const QString &text)
{
    quint64 result = 0;
    QStringView rest(text);
    for (int field = 0; field < 4; ++field) {
        qsizetype i = 0;
        while (i < rest.size() && rest[i] == QLatin1Char(' '))
            ++i;
        quint64 number = 0;   // wraps; only the low 16 bits are kept
        // The check below 128 keeps only ASCII digits; isDigit alone would also accept digits from
        // other scripts.
        while (i < rest.size() && rest[i].isDigit() && rest[i].unicode() < 128) {
            number = number * 10 + quint64(rest[i].unicode() - '0');
            ++i;
        }
        result |= (number & 0xFFFF) << (48 - 16 * field);
        if (i >= rest.size())
            break;
        rest = rest.mid(i + 1);
    }
    return static_cast<qint64>(result);
}

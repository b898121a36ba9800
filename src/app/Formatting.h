#pragma once
// Shared formatting and system queries: sizes, counts, versions and drive facts read the
// same in every window. Every routine may be called from any thread once the program's
// format record exists (it is built before the main window).
#include <QLocale>
#include <QString>

class LanguageFile;

// The program-wide number and date format: the program's language's locale, with "," as the decimal and
// "." as the thousands separator whatever the locale says.
struct FormatSettings
{
    QLocale locale;
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
};
const FormatSettings &AppFormatSettings();
// Dates, month names and file type names follow the program's language, not the system's:
// set with the language at start, before any other window opens (also QLocale's default).
void setAppLocale(const QLocale &locale);
// Whether a count takes the singular in the program's language: 0 and 1 in French, 1 in
// English ("0 élément", "0 items").
bool takesSingular(qint64 count);

// The LanguageFile of the run, or null when there is none. Set once by the main window
// before any other window opens; only read afterwards.
const LanguageFile *appLanguageFile();
void setAppLanguageFile(const LanguageFile *file);
// A message of the LanguageFile; empty when there is no file or no such key.
QString appText(const QString &section, const QString &key);

// "0 octet", "12 octets", "1,00 Ko", "12,34 Go", "1,00 EiB": the unit words come from the
// LanguageFile (section "FenetrePrincipale"); a missing word leaves the number and a blank. A
// count that takes the singular (takesSingular) shows the singular bytes word, or the plural
// one when the file has no singular.
QString FormatSize(quint64 bytes);
QString FormatSize(quint64 bytes, const LanguageFile *language);

// The unit words of FormatSize as values: what a worker thread formats with, so that it never
// reads the LanguageFile, which the main window frees at close while a task may still run.
struct SizeWords
{
    QString bytes, kilo, mega, giga, tera;
    QString byte;   // the singular of 'bytes'
};
// The words of 'language' (all empty for null); appSizeWords() reads the program's file and
// belongs on the thread that owns it.
SizeWords sizeWords(const LanguageFile *language);
SizeWords appSizeWords();
QString FormatSize(quint64 bytes, const SizeWords &words);

// 1234567 → "1.234.567"; negative numbers and numbers below 1000 as they are.
QString FormatCount(qint64 count);

// The Windows shell folder identifiers the program asks for, mapped to the XDG folders.
enum Csidl : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,
    CSIDL_RECENT = 0x0008,
    CSIDL_MYMUSIC = 0x000d,
    CSIDL_MYVIDEO = 0x000e,
    CSIDL_DESKTOPDIRECTORY = 0x0010,
    CSIDL_TEMPLATES = 0x0015,
    CSIDL_APPDATA = 0x001a,
    CSIDL_LOCAL_APPDATA = 0x001c,
    CSIDL_INTERNET_CACHE = 0x0020,
    CSIDL_COOKIES = 0x0021,
    CSIDL_HISTORY = 0x0022,
    CSIDL_MYPICTURES = 0x0027,
    CSIDL_PROFILE = 0x0028,
};
// The folder's path without a trailing "/", or an empty text when it is not set.
QString SpecialFolderPath(int csidl);

// The program's data folder with a trailing "/": $XDG_DATA_HOME/Veltrane/Ravendole/. Not
// created here; writers create it when they first write.
QString AppDataFolder();

// The program's four-part version, "1.0.0.0".
QString ExeFileVersion();

// The file system type of the volume holding 'path' ("ext4", "vfat"), empty when unknown.
QString DriveFileSystem(const QString &path);

// The storage bus number of the volume holding 'path'; 0 when unknown or missing.
int DriveBusType(const QString &path);
// The text shown for a bus number; unknown numbers give "StrBusInconnu" of the LanguageFile.
QString BusTypeText(int busType);

// A version text ("2.1.0.5", "2.1") as a comparable number: four 16-bit fields, the first
// part in the most significant one, missing parts 0.
qint64 ParseVersion(const QString &text);

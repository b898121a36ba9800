#include "FavouritesStore.h"

#include "Codepage.h"
#include "Formatting.h"
#include "SettingsKey.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>

namespace favourites {

namespace {

const QString kKey = QStringLiteral("Favoris");
const QString kFlagKey = QStringLiteral("Mainform");
const QString kFlag = QStringLiteral("TransfertFavorisEffectue");

// Changes of the list take only milliseconds; an instance that waits this long for another
// one has met something else than a change (a hung file system) and gives up with a message.
constexpr int kLockWaitMs = 15000;

// The lock every change of the list holds, beside the settings database. A lock left by a
// process that died is taken over at once (QLockFile checks that its owner still runs).
class ChangeLock
{
public:
    ChangeLock()
        : m_file(QFileInfo(SettingsKey::databasePath()).path() + QLatin1String("/Favoris.lock"))
    {
        if (!m_file.tryLock(kLockWaitMs))
            throw SettingsError("the favourites are locked by another instance");
    }

private:
    QLockFile m_file;
};

// Runs 'change' on the open subkey under the change lock. False when the subkey could not be
// opened (or created, when 'create') or the store failed; the failure's message was shown.
bool changeStore(const std::function<void(SettingsKey &)> &change, bool create = true)
{
    bool done = false;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        if (!key.openKey(kKey, create))
            return;
        ChangeLock lock;
        change(key);
        done = true;
    });
    return done;
}

} // namespace

bool pathExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

QStringList favouritePaths()
{
    QStringList names;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (key.openKey(kKey, false))
            names = key.valueNames();
    });
    return names;
}

bool addFavourite(const QString &path, const ExistsTest &exists)
{
    return changeStore([&](SettingsKey &key) {
        // An existing value keeps its place: a path already a favourite stays where it was.
        key.writeBool(path, true);
        for (const QString &name : key.valueNames()) {
            if (!exists(name))
                key.deleteValue(name);
        }
    });
}

bool removeFavourite(const QString &path)
{
    return changeStore([&](SettingsKey &key) { key.deleteValue(path); }, false);
}

QStringList sortedPaths(QStringList paths)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(paths.begin(), paths.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return paths;
}

std::optional<QStringList> sortFavourites(const ExistsTest &exists)
{
    QStringList kept;
    const bool sorted = changeStore([&](SettingsKey &key) {
        for (const QString &name : key.valueNames()) {
            if (exists(name))
                kept.append(name);
            else
                key.deleteValue(name);
        }
        kept = sortedPaths(kept);
        // Values enumerate in the order they were written: writing each one again, in the new
        // order, moves it to the end, and at no moment is more than one favourite missing.
        for (const QString &name : std::as_const(kept)) {
            key.deleteValue(name);
            key.writeBool(name, true);
        }
    });
    return sorted ? std::optional<QStringList>(kept) : std::nullopt;
}

QString legacyFilePath()
{
    return AppDataFolder() + QLatin1String("ravendole.ini");
}

QStringList legacyFavouriteNames(const QByteArray &iniBytes)
{
    QStringList names;
    QSet<QString> seen;
    bool inSection = false;
    const QStringList lines = rv::platform::textLines(rv::platform::decodeTextFile(iniBytes).text);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const QString section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed();
            inSection = section.compare(kKey, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = line.left(eq).trimmed();
        if (!inSection || eq <= 0 || name.isEmpty() || seen.contains(name.toCaseFolded()))
            continue;
        seen.insert(name.toCaseFolded());
        names.append(name);
    }
    return names;
}

bool importLegacyFavourites(const QString &iniPath)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList names = legacyFavouriteNames(file.readAll());
    return changeStore([&](SettingsKey &key) {
        for (const QString &name : names)
            key.writeBool(name, true);
    });
}

bool importQuestionAsked()
{
    bool asked = false;
    settingsGuard([&] {
        SettingsKey key(SettingsKey::Access::ReadOnly);
        if (key.openKey(kFlagKey, false) && key.valueExists(kFlag))
            asked = key.readBool(kFlag);
    });
    return asked;
}

bool setImportQuestionAsked()
{
    bool written = false;
    settingsGuard(
        [&] {
            SettingsKey key(SettingsKey::Access::ReadWrite);
            if (!key.openKey(kFlagKey, true))
                return;
            key.writeBool(kFlag, true);
            written = true;
        },
        QStringLiteral("Erreur d'écriture dans le registre"));
    return written;
}

} // namespace favourites

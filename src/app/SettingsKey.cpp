/*
 * Gives typed, case-insensitive access to one key of the SQLite settings tree at a time. openKey
 * turns a path into a row id of the keys table, creating missing ancestors when allowed. Every
 * read, write and listing then addresses rows of vals by that id and the folded name, through the
 * calling thread's connection and its cached statements. settingsGuard turns a SettingsError into
 * a false result and routes its message to a process-wide sink, posted to the application's thread
 * when needed.
 */
#include "SettingsKey.h"

#include "SettingsStore.h"
#include "UserDirs.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

using namespace settingsstore;

namespace {
// The sink is set on one thread and read by guards on any thread, so both go through this mutex.
std::mutex s_sinkMutex;
std::function<void(const QString &)> s_errorSink;
} // namespace

SettingsKey::SettingsKey(Access access) : m_access(access) {}

SettingsKey::~SettingsKey() = default;

QString SettingsKey::databasePath()
{
    return rv::platform::configHome() + QLatin1String("/Veltrane/Ravendole/settings.db");
}

void SettingsKey::setDamageHandler(std::function<void(const QString &)> handler)
{
    settingsstore::setDamageHandler(std::move(handler));
}

QString SettingsKey::absolute(const QString &path) const
{
    // Relative to the open key: with "Mainform" open, "Grid\Cols" gives "Mainform/Grid/Cols" and
    // "" gives "Mainform"; when closed, the path is taken from the root.
    const QString p = normalisedPath(path);
    if (!m_open || m_path.isEmpty())
        return p;
    return p.isEmpty() ? m_path : m_path + QLatin1Char('/') + p;
}

void SettingsKey::requireOpen() const
{
    if (!m_open)
        throw SettingsError("no settings key is open");
}

void SettingsKey::requireWritable() const
{
    requireOpen();
    if (m_access != Access::ReadWrite)
        throw SettingsError("the settings key was opened read-only");
}

bool SettingsKey::openKey(const QString &path, bool canCreate)
{
    // Closed first, so any failure below leaves the object closed rather than on its previous key.
    closeKey();
    const QString p = normalisedPath(path);
    qint64 id = 0;
    // Only unavailability is caught here; other SettingsErrors propagate, with the object already
    // closed. A read-only object never creates, so a missing key returns false.
    try {
        Connection &c = connection();
        id = findKey(c, p);
        if (id == 0 && canCreate && m_access == Access::ReadWrite)
            id = createKey(c, p);
    } catch (const SettingsUnavailable &) {
        return false;   // the user was told once; every step keeps its defaults
    }
    if (id == 0)
        return false;
    m_keyId = id;
    m_path = p;
    m_open = true;
    return true;
}

void SettingsKey::closeKey()
{
    m_open = false;
    m_keyId = 0;
    m_path.clear();
}

bool SettingsKey::keyExists(const QString &path) const
{
    try {
        // Works open or closed, and an unavailable store reads as a missing key.
        return findKey(connection(), absolute(path)) != 0;
    } catch (const SettingsUnavailable &) {
        return false;
    }
}

SettingsKey::ValueType SettingsKey::valueType(const QString &name) const
{
    requireOpen();
    Connection &c = connection();
    sqlite3_stmt *stmt = c.statement("SELECT type FROM vals WHERE key = ?1 AND fold = ?2");
    sqlite3_bind_int64(stmt, 1, m_keyId);
    bindText(stmt, 2, fold(name));
    if (!c.step(stmt))
        return ValueType::None;
    const int type = sqlite3_column_int(stmt, 0);
    // Reset after reading so the cached statement does not hold its read open until its next use.
    sqlite3_reset(stmt);
    return type == kInteger ? ValueType::Integer : ValueType::String;
}

bool SettingsKey::valueExists(const QString &name) const
{
    // m_open is tested first because valueType throws on a closed object.
    return m_open && valueType(name) != ValueType::None;
}

int SettingsKey::readInteger(const QString &name) const
{
    requireOpen();
    Connection &c = connection();
    sqlite3_stmt *stmt = c.statement("SELECT type, v FROM vals WHERE key = ?1 AND fold = ?2");
    sqlite3_bind_int64(stmt, 1, m_keyId);
    bindText(stmt, 2, fold(name));
    if (!c.step(stmt))
        throw SettingsError("missing settings value " + name.toStdString());
    const int type = sqlite3_column_int(stmt, 0);
    const int value = int(sqlite3_column_int64(stmt, 1));
    sqlite3_reset(stmt);
    if (type != kInteger)
        throw SettingsError("settings value " + name.toStdString() + " is not an integer");
    return value;
}

bool SettingsKey::readBool(const QString &name) const
{
    return readInteger(name) != 0;
}

QString SettingsKey::readString(const QString &name) const
{
    requireOpen();
    Connection &c = connection();
    sqlite3_stmt *stmt = c.statement("SELECT type, v FROM vals WHERE key = ?1 AND fold = ?2");
    sqlite3_bind_int64(stmt, 1, m_keyId);
    bindText(stmt, 2, fold(name));
    if (!c.step(stmt))
        throw SettingsError("missing settings value " + name.toStdString());
    const int type = sqlite3_column_int(stmt, 0);
    // Copied before the reset, which ends the column text's lifetime.
    const QString value = columnText(stmt, 1);
    sqlite3_reset(stmt);
    if (type != kString)
        throw SettingsError("settings value " + name.toStdString() + " is not a string");
    return value;
}

namespace {

// An upsert keeps the row, and so the value's place in the enumeration; INSERT OR REPLACE
// would move it to the end. The EXISTS guard makes a write into a key that another instance
// deleted fail instead of leaving an orphan value.
const char *const kUpsert =
    "INSERT INTO vals(key, name, fold, type, v) "
    "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS(SELECT 1 FROM keys WHERE id = ?1) "
    "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, v = excluded.v";

} // namespace

void SettingsKey::writeInteger(const QString &name, int value)
{
    requireWritable();
    Connection &c = connection();
    // On a conflict only type and v change, so the first spelling of the name stays: writing Width
    // then WIDTH still lists Width.
    sqlite3_stmt *stmt = c.statement(kUpsert);
    sqlite3_bind_int64(stmt, 1, m_keyId);
    bindText(stmt, 2, name);
    bindText(stmt, 3, fold(name));
    sqlite3_bind_int(stmt, 4, kInteger);
    sqlite3_bind_int64(stmt, 5, value);
    c.step(stmt);
    // No change means the EXISTS guard found no key row, as when another instance deleted the key.
    if (c.changes() == 0)
        throw SettingsError("the settings key " + m_path.toStdString() + " no longer exists");
}

void SettingsKey::writeBool(const QString &name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

void SettingsKey::writeString(const QString &name, const QString &value)
{
    requireWritable();
    Connection &c = connection();
    sqlite3_stmt *stmt = c.statement(kUpsert);
    sqlite3_bind_int64(stmt, 1, m_keyId);
    bindText(stmt, 2, name);
    bindText(stmt, 3, fold(name));
    sqlite3_bind_int(stmt, 4, kString);
    bindText(stmt, 5, value);
    c.step(stmt);
    if (c.changes() == 0)
        throw SettingsError("the settings key " + m_path.toStdString() + " no longer exists");
}

bool SettingsKey::deleteValue(const QString &name)
{
    requireWritable();
    Connection &c = connection();
    sqlite3_stmt *stmt = c.statement("DELETE FROM vals WHERE key = ?1 AND fold = ?2");
    sqlite3_bind_int64(stmt, 1, m_keyId);
    bindText(stmt, 2, fold(name));
    c.step(stmt);
    return c.changes() > 0;
}

bool SettingsKey::deleteKey(const QString &path)
{
    // Access is checked here rather than through requireWritable, which would demand an open key.
    if (m_access != Access::ReadWrite)
        throw SettingsError("the settings key was opened read-only");
    // The root folds to "" and is refused; with nothing open, "Recherches" targets that key and
    // every key under it.
    const QString target = fold(absolute(path));
    if (target.isEmpty())
        throw SettingsError("the settings root cannot be deleted");
    Connection &c = connection();
    Connection::Transaction tx(c);
    // Values go first, while the key rows that the subquery selects still exist. The prefix test
    // with '/' matches "recherches/masques" but not "recherchesx".
    sqlite3_stmt *vals = c.statement(
        "DELETE FROM vals WHERE key IN (SELECT id FROM keys WHERE fold = ?1 "
        "OR substr(fold, 1, length(?1) + 1) = ?1 || '/')");
    bindText(vals, 1, target);
    c.step(vals);
    sqlite3_stmt *keys = c.statement(
        "DELETE FROM keys WHERE fold = ?1 OR substr(fold, 1, length(?1) + 1) = ?1 || '/'");
    bindText(keys, 1, target);
    c.step(keys);
    const bool deleted = c.changes() > 0;
    tx.commit();
    // Deleting the open key or one of its ancestors closes this object, so later calls do not use
    // a dead id.
    if (deleted && m_open && (fold(m_path) == target || fold(m_path).startsWith(target + QLatin1Char('/'))))
        closeKey();
    return deleted;
}

QStringList SettingsKey::valueNames() const
{
    requireOpen();
    Connection &c = connection();
    // Row ids follow first insertion, and the upsert keeps the row, so overwrites keep their
    // place.
    sqlite3_stmt *stmt = c.statement("SELECT name FROM vals WHERE key = ?1 ORDER BY id");
    sqlite3_bind_int64(stmt, 1, m_keyId);
    QStringList names;
    while (c.step(stmt))
        names.append(columnText(stmt, 0));
    return names;
}

QStringList SettingsKey::keyNames() const
{
    requireOpen();
    Connection &c = connection();
    sqlite3_stmt *stmt = c.statement("SELECT name FROM keys WHERE parent = ?1 ORDER BY id");
    sqlite3_bind_int64(stmt, 1, m_keyId);
    QStringList names;
    while (c.step(stmt))
        names.append(columnText(stmt, 0).section(QLatin1Char('/'), -1));
    return names;
}

void setSettingsErrorSink(std::function<void(const QString &)> sink)
{
    std::lock_guard lock(s_sinkMutex);
    s_errorSink = std::move(sink);
}

bool settingsGuard(const std::function<void()> &body, const QString &message)
{
    // Only SettingsError and its subclass are caught; any other exception leaves the guard.
    try {
        body();
        return true;
    } catch (const SettingsUnavailable &e) {
        qCDebug(lcSettings) << e.what();   // the user was told once, when it was found
        return false;
    } catch (const SettingsError &e) {
        qCWarning(lcSettings) << e.what();
        std::function<void(const QString &)> sink;
        {
            std::lock_guard lock(s_sinkMutex);
            // Copied under the lock and called outside it, so a modal sink never holds the mutex.
            sink = s_errorSink;
        }
        if (!sink)
            return false;
        // The sink opens a message box: never on a worker. A worker's error waits for the
        // application's thread (the message is still shown once per failed guard).
        QCoreApplication *app = QCoreApplication::instance();
        // Without an application object there is no thread to post to, so the sink runs here.
        if (!app || QThread::currentThread() == app->thread())
            sink(message);
        else
            QMetaObject::invokeMethod(app, [sink, message] { sink(message); }, Qt::QueuedConnection);
        return false;
    }
}

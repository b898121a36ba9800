#include "SettingsStore.h"

#include "FileStatus.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

Q_LOGGING_CATEGORY(lcSettings, "ravendole.settings")

namespace settingsstore {

namespace {

// The tables: written whole when the store is created, and checked at every open (a store
// whose tables never reached the disk gets them then).
const char *const kTables = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY,
    parent INTEGER,
    name TEXT NOT NULL,
    fold TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS vals(
    id INTEGER PRIMARY KEY,
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    type INTEGER NOT NULL,
    v,
    UNIQUE(key, fold));
INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, NULL, '', '');
)sql";

const char *const kOpenPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";

// Runs the SQL steps in order; the first failure's code, or SQLITE_OK.
int execAll(sqlite3 *db, std::initializer_list<const char *> steps)
{
    for (const char *sql : steps) {
        if (const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

std::mutex s_handlerMutex;
std::function<void(const QString &)> s_damageHandler;
std::atomic<bool> s_movedAsideReported{false};
std::atomic<bool> s_unavailableReported{false};

// Stores found damaged and impossible to move aside: they stay closed for the rest of the
// run, so that no access tries again (and logs again) what already failed.
QSet<QString> s_unavailable;
std::atomic<bool> s_anyUnavailable{false};

bool isDamage(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB; }

bool isUnavailable(const QString &path)
{
    if (!s_anyUnavailable)
        return false;
    std::lock_guard lock(s_handlerMutex);
    return s_unavailable.contains(path);
}

SettingsUnavailable unavailableError(const QString &path)
{
    return SettingsUnavailable(("the settings database " + path + " is unavailable for this run")
                                   .toStdString());
}

// The store stays closed for the rest of the run.
void markUnavailable(const QString &path)
{
    {
        std::lock_guard lock(s_handlerMutex);
        s_unavailable.insert(path);
        s_anyUnavailable = true;
    }
    qCWarning(lcSettings) << "settings unavailable for this run:" << path;
}

// Failures to reach a healthy store (a read-only folder where SQLite cannot make the WAL's
// shared-memory file, a folder that cannot be created, no permission): they last, so they are
// met once, like damage that cannot be moved aside, instead of at every access.
bool isCannotOpen(int rc)
{
    return rc == SQLITE_CANTOPEN || rc == SQLITE_READONLY || rc == SQLITE_PERM;
}

// Tells the user once per run of each kind of damage: moved aside (movedTo set) or not.
void reportDamage(const QString &movedTo)
{
    std::atomic<bool> &reported = movedTo.isEmpty() ? s_unavailableReported : s_movedAsideReported;
    if (reported.exchange(true))
        return;
    std::function<void(const QString &)> handler;
    {
        std::lock_guard lock(s_handlerMutex);
        handler = s_damageHandler;
    }
    if (handler)
        handler(movedTo);
}

// One connection per thread, kept for the life of the thread: opening SQLite and checking the
// schema costs far more than a read, and windows open a SettingsKey at every step.

} // namespace

QString normalisedPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

sqlite3_stmt *Connection::statement(const char *sql)
{
    if (sqlite3_stmt *cached = m_statements.value(sql)) {
        sqlite3_reset(cached);
        sqlite3_clear_bindings(cached);
        return cached;
    }
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, "prepare");
    m_statements.insert(sql, stmt);
    return stmt;
}

// Steps a statement; SQLITE_ROW → true, SQLITE_DONE → false, anything else throws.
bool Connection::step(sqlite3_stmt *stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(stmt);
        return false;
    }
    sqlite3_reset(stmt);
    fail(rc, "step");
}

void Connection::exec(const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        fail(rc, "exec");
}

void Connection::fail(int rc, const char *what)
{
    const QString message = QStringLiteral("settings database %1: %2")
                                .arg(QLatin1String(what), QString::fromUtf8(sqlite3_errstr(rc)));
    if (isDamage(rc))
        recover();
    throw SettingsError(message.toStdString());
}

// Opens the store, creating it when missing. A damaged file is moved aside once and a fresh
// store started; when it cannot be moved, or the fresh one is damaged too, the store is
// marked unavailable and SettingsUnavailable thrown. Other failures throw SettingsError.
void Connection::open(bool mayMoveAside)
{
    for (;;) {
        const int rc = attach();
        if (rc == SQLITE_OK)
            return;
        const QString message = QStringLiteral("cannot open the settings database %1: %2")
                                    .arg(m_path, QString::fromUtf8(sqlite3_errstr(rc)));
        close();
        if (isCannotOpen(rc)) {
            // Told once, by the guard that met it; later accesses find the store
            // unavailable and keep their defaults quietly.
            markUnavailable(m_path);
            throw SettingsError(message.toStdString());
        }
        if (!isDamage(rc))
            throw SettingsError(message.toStdString());
        qCWarning(lcSettings) << message;
        if (!mayMoveAside || !moveAside())
            becomeUnavailable();
        mayMoveAside = false;
    }
}

// One attempt at opening the file as it is now. An empty file is damage: a store is only
// ever renamed into place with its tables written, so a file without them lost them.
int Connection::attach()
{
    const QByteArray file = QFile::encodeName(m_path);
    // Bounded: another instance may create the store or move it aside meanwhile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        rv::platform::NodeStat st;
        if (!rv::platform::statFollow(file, st)) {
            if (errno != ENOENT)
                return SQLITE_CANTOPEN;
            try {
                createStore();
            } catch (const SettingsError &e) {
                qCWarning(lcSettings) << e.what();
                return SQLITE_CANTOPEN;
            }
            continue;
        }
        if (st.isFile() && st.size == 0)
            return SQLITE_NOTADB;
        int rc = sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_CANTOPEN && !rv::platform::statFollow(file, st) && errno == ENOENT) {
            close();
            continue;
        }
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(m_db, 15000);
            rc = execAll(m_db, {kOpenPragmas, kTables});
        }
        return rc;
    }
    return SQLITE_CANTOPEN;
}

// Builds a new store under a temporary name and renames it into place without replacing
// anything: the store appears whole or not at all, and another instance creating it at
// the same moment keeps its own. Throws SettingsError when it cannot be made.
void Connection::createStore()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!rv::platform::makeFolderPath(QFile::encodeName(folder)))
        throw SettingsError(("cannot create the settings folder " + folder + ": "
                             + rv::platform::errorText(errno)).toStdString());
    QTemporaryFile temp(m_path + QLatin1String(".new-XXXXXX"));
    if (!temp.open())
        throw SettingsError(("cannot create the settings database " + m_path + ": " + temp.errorString())
                                .toStdString());
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(tempName.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Built in the rollback journal mode, so that the whole content is in the file itself
    // when it is renamed into place; the switch to WAL is kept in the file's header.
    if (rc == SQLITE_OK)
        rc = execAll(db, {"BEGIN", kTables, "COMMIT", "PRAGMA journal_mode=WAL"});
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK)
        rc = SQLITE_IOERR;
    if (rc != SQLITE_OK)
        throw SettingsError(("cannot create the settings database " + m_path + ": " + sqlite3_errstr(rc))
                                .toStdString());
    if (rv::platform::renameNoReplaceAt(rv::platform::kWorkingFolder, tempName.constData(),
                                        QFile::encodeName(m_path).constData())) {
        temp.setAutoRemove(false);
    } else if (errno != EEXIST) {
        throw SettingsError(("cannot create the settings database " + m_path + ": "
                             + rv::platform::errorText(errno)).toStdString());
    }
}

// Moves the damaged file and its journal aside under one stamped name, replacing nothing,
// and tells the user once. The journal goes first: a fresh store must never meet the old
// store's journal. False when the file stays where it is.
bool Connection::moveAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    const QString movedTo = m_path + QLatin1String(".damaged-") + stamp;
    const QByteArray from = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(movedTo);
    for (const char *suffix : {"-wal", "-shm", ""}) {
        if (rv::platform::renameNoReplaceAt(rv::platform::kWorkingFolder, (from + suffix).constData(),
                                            (to + suffix).constData()))
            continue;
        if (errno == ENOENT && *suffix)
            continue;
        if (errno == ENOENT)
            return true;   // another instance moved it aside and told its user
        qCWarning(lcSettings) << "cannot move the damaged settings database aside:"
                              << rv::platform::errorText(errno);
        return false;
    }
    qCWarning(lcSettings) << "damaged settings database moved to" << movedTo;
    reportDamage(movedTo);
    return true;
}

void Connection::becomeUnavailable()
{
    close();
    markUnavailable(m_path);
    reportDamage(QString());
    throw unavailableError(m_path);
}

void Connection::close()
{
    for (sqlite3_stmt *stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Damage met while the store was in use: the same as at open, the file is moved aside once.
void Connection::recover()
{
    close();
    if (!moveAside())
        becomeUnavailable();
    open(false);
}

Connection &connection()
{
    thread_local std::unique_ptr<Connection> conn;
    const QString path = SettingsKey::databasePath();
    if (isUnavailable(path))
        throw unavailableError(path);
    if (!conn || conn->path() != path || !conn->isOpen()) {
        conn.reset();
        conn = std::make_unique<Connection>(path);
    }
    return *conn;
}

void bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt, column));
}

qint64 findKey(Connection &c, const QString &absolutePath)
{
    sqlite3_stmt *stmt = c.statement("SELECT id FROM keys WHERE fold = ?1");
    bindText(stmt, 1, fold(absolutePath));
    if (!c.step(stmt))
        return 0;
    const qint64 id = sqlite3_column_int64(stmt, 0);
    sqlite3_reset(stmt);
    return id;
}

qint64 createKey(Connection &c, const QString &absolutePath)
{
    Connection::Transaction tx(c);
    qint64 parent = 1;
    QString soFar;
    const QStringList parts = absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        soFar = soFar.isEmpty() ? part : soFar + QLatin1Char('/') + part;
        qint64 id = findKey(c, soFar);
        if (id == 0) {
            sqlite3_stmt *ins = c.statement("INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
            sqlite3_bind_int64(ins, 1, parent);
            bindText(ins, 2, soFar);
            bindText(ins, 3, fold(soFar));
            c.step(ins);
            id = findKey(c, soFar);
        }
        parent = id;
    }
    tx.commit();
    return parent;
}

void setDamageHandler(std::function<void(const QString &)> handler)
{
    std::lock_guard lock(s_handlerMutex);
    s_damageHandler = std::move(handler);
    s_movedAsideReported = false;
    s_unavailableReported = false;
}

} // namespace settingsstore

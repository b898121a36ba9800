#pragma once
// The database behind SettingsKey, for SettingsKey's own files only: one SQLite connection per
// thread, the store created whole, a damaged store moved aside, a store that cannot be reached
// made unavailable for the run, and the statements' small helpers.
#include "SettingsKey.h"

#include <QHash>
#include <QLoggingCategory>
#include <QString>

#include <sqlite3.h>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace settingsstore {

// Case-insensitive names: SQLite's NOCASE folds ASCII only, so each name carries a full
// Unicode case-folded copy and the unique indexes sit on that copy.
inline QString fold(const QString &name) { return name.toCaseFolded(); }

// "a\\b//c/" → "a/b/c".
QString normalisedPath(QString path);

inline constexpr int kInteger = 4;   // the registry's own numbers for DWORD and SZ
inline constexpr int kString = 1;

class Connection
{
public:
    explicit Connection(QString path) : m_path(std::move(path)) { open(true); }
    ~Connection() { close(); }

    const QString &path() const { return m_path; }
    bool isOpen() const { return m_db != nullptr; }

    sqlite3_stmt *statement(const char *sql);

    // Steps a statement; SQLITE_ROW → true, SQLITE_DONE → false, anything else throws.
    bool step(sqlite3_stmt *stmt);

    void exec(const char *sql);

    int changes() const { return sqlite3_changes(m_db); }

    // A transaction that may write takes the write lock at once: a deferred one that reads
    // first and writes later can fail with SQLITE_BUSY, which no busy timeout retries.
    class Transaction
    {
    public:
        explicit Transaction(Connection &c) : m_c(c) { m_c.exec("BEGIN IMMEDIATE"); }
        ~Transaction()
        {
            if (!m_done)
                sqlite3_exec(m_c.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        void commit()
        {
            m_c.exec("COMMIT");
            m_done = true;
        }

    private:
        Connection &m_c;
        bool m_done = false;
    };

private:
    [[noreturn]] void fail(int rc, const char *what);

    // Opens the store, creating it when missing. A damaged file is moved aside once and a fresh
    // store started; when it cannot be moved, or the fresh one is damaged too, the store is
    // marked unavailable and SettingsUnavailable thrown. Other failures throw SettingsError.
    void open(bool mayMoveAside);

    // One attempt at opening the file as it is now. An empty file is damage: a store is only
    // ever renamed into place with its tables written, so a file without them lost them.
    int attach();

    // Builds a new store under a temporary name and renames it into place without replacing
    // anything: the store appears whole or not at all, and another instance creating it at
    // the same moment keeps its own. Throws SettingsError when it cannot be made.
    void createStore();

    // Moves the damaged file and its journal aside under one stamped name, replacing nothing,
    // and tells the user once. The journal goes first: a fresh store must never meet the old
    // store's journal. False when the file stays where it is.
    bool moveAside();

    [[noreturn]] void becomeUnavailable();

    void close();

    // Damage met while the store was in use: the same as at open, the file is moved aside once.
    void recover();

    QString m_path;
    sqlite3 *m_db = nullptr;
    QHash<const char *, sqlite3_stmt *> m_statements;
};

// The calling thread's connection to the store at SettingsKey::databasePath(), opened (and the
// store created) on first use. Throws SettingsUnavailable while the store is unavailable for
// the run, SettingsError when it cannot be opened now.
Connection &connection();

void bindText(sqlite3_stmt *stmt, int index, const QString &text);
QString columnText(sqlite3_stmt *stmt, int column);
// The id of the key at 'absolutePath' (case-insensitive), 0 when there is none.
qint64 findKey(Connection &c, const QString &absolutePath);
// Creates the key and every missing key above it in one transaction; returns its id.
qint64 createKey(Connection &c, const QString &absolutePath);

// See SettingsKey::setDamageHandler; the once-per-run reports start again.
void setDamageHandler(std::function<void(const QString &movedTo)> handler);

} // namespace settingsstore

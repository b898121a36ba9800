#pragma once
// The program's settings tree: keys by path ("Mainform", "Preferences", "Recherches/Masques"),
// each holding typed values (32-bit integers, strings; booleans as integers) and subkeys.
// Names of keys and values are compared without regard to case; values enumerate in the
// order they were first written (an overwrite keeps the value's place).
//
// Stored in one SQLite database, $XDG_CONFIG_HOME/Veltrane/Ravendole/settings.db, in WAL mode:
// every write commits on its own, several program instances read and write at once (a busy
// database is waited for, not failed), and a process killed mid-write loses nothing that was
// committed. The store is created whole (its tables written under a temporary name, then
// renamed into place), so an empty file is damage too. A damaged database file is moved aside
// and a fresh one started; the user is told once through the damage handler. When it cannot
// be moved aside (a read-only folder), the settings stay unavailable for the rest of the run:
// keys do not open, so every step keeps its defaults, and nothing is written. A healthy store
// that cannot be opened (a read-only folder once its WAL files are gone, a folder that cannot
// be created) is unavailable the same way: the first guard that meets it shows its message,
// the later ones keep their defaults quietly.
//
// Usage follows the program's access pattern: construct per access, read-only for pure reads
// and read-write for anything that writes; openKey(); test valueExists() before each read;
// wrap a group of reads or writes in settingsGuard(). Reads of a missing value or of the wrong
// type throw SettingsError, as do writes through a read-only object and database failures.
//
// Thread use: one SettingsKey object per thread at a time; objects on different threads (the
// update check writes from a task) are safe, each thread has its own connection.
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class SettingsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The store is damaged and could not be moved aside; the user has been told once already, so
// settingsGuard shows nothing more for it.
class SettingsUnavailable : public SettingsError
{
public:
    using SettingsError::SettingsError;
};

class SettingsKey
{
public:
    enum class Access { ReadOnly, ReadWrite };
    enum class ValueType { None, Integer, String };

    explicit SettingsKey(Access access);
    ~SettingsKey();
    SettingsKey(const SettingsKey &) = delete;
    SettingsKey &operator=(const SettingsKey &) = delete;

    // Opens the key at 'path' ("" is the settings root; "/" separates levels). A missing key
    // is created when canCreate is true and the object is read-write; otherwise returns false
    // and the object stays closed. Also false, quietly, while the store is unavailable.
    bool openKey(const QString &path, bool canCreate);
    void closeKey();
    bool isOpen() const { return m_open; }
    QString currentPath() const { return m_path; }

    bool keyExists(const QString &path) const;
    bool valueExists(const QString &name) const;
    ValueType valueType(const QString &name) const;

    int readInteger(const QString &name) const;
    bool readBool(const QString &name) const;   // any non-zero integer reads true
    QString readString(const QString &name) const;

    void writeInteger(const QString &name, int value);
    void writeBool(const QString &name, bool value);
    void writeString(const QString &name, const QString &value);

    // Return false when there was nothing to delete.
    bool deleteValue(const QString &name);
    bool deleteKey(const QString &path);   // relative to the open key, or absolute from the root when no key is open

    QStringList valueNames() const;   // of the open key, insertion order
    QStringList keyNames() const;     // direct subkeys of the open key, creation order

    // Where the database lives (for tests and the about window).
    static QString databasePath();

    // Called on the thread that found it, once per run when a damaged database was moved
    // aside ('movedTo' names where) and once when it could not be ('movedTo' empty: the
    // settings are unavailable until the next start). The application installs a message
    // box; the default only logs.
    static void setDamageHandler(std::function<void(const QString &movedTo)> handler);

private:
    QString absolute(const QString &path) const;
    void requireOpen() const;
    void requireWritable() const;

    Access m_access;
    bool m_open = false;
    QString m_path;        // as given, '/'-separated, no leading or trailing '/'
    qint64 m_keyId = 0;
};

// Runs 'body' (a group of reads or writes); a SettingsError inside shows 'message' once, by
// default "Erreur de lecture du registre", and returns false. What the body did before the
// failure stays done.
bool settingsGuard(const std::function<void()> &body,
                   const QString &message = QStringLiteral("Erreur de lecture du registre"));

// Where settingsGuard sends its message: the application installs a message box; tests may
// install a counter. The default writes a warning to the log. The sink runs on the
// application's thread only: a guard that fails on a worker posts the message there (queued)
// and returns at once.
void setSettingsErrorSink(std::function<void(const QString &message)> sink);

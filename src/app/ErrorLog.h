#pragma once
// The error log: every error that no code handles is appended, eight lines a record, to
// "RVerreur.log" in AppDataFolder, then shown to the user; the program goes on.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <stdexcept>

// An error of the program's own that knows where it comes from. The stack at the throw is
// captured so that the log can show it.
class RvError : public std::runtime_error
{
public:
    RvError(const QString &message, const char *unit);
    const char *unit() const { return m_unit; }
    const QString &stackTrace() const { return m_trace; }

private:
    const char *m_unit;
    QString m_trace;
};

struct ErrorRecord
{
    QString className;
    QString message;
    QString unit;
    QString stackTrace;
};

// What the log says of an exception: its demangled class, message, unit and stack.
ErrorRecord describeException(const std::exception &error);

// The eight lines of one record.
QStringList errorRecordLines(const ErrorRecord &record, const QDateTime &when);

QString errorLogPath();

// Appends one record to the log, creating AppDataFolder when it is missing. Earlier records
// are never rewritten. Returns false (with the reason in 'error') when the log cannot be
// written.
bool appendErrorRecord(const ErrorRecord &record, const QDateTime &when, QString *error = nullptr);

// The application-wide handler: logs the error and shows its message in an information box
// (when a GUI exists). Must run on the main thread.
void handleUnhandledError(const std::exception &error);

// Opens the log in the program the desktop associates with it. False when nothing could
// open it (no log yet, or no opener installed).
bool ActionErLogFileExecute();

/*
 * Records errors that no code handles. describeException turns an exception into an ErrorRecord,
 * errorRecordLines lays that record out as eight lines, and appendErrorRecord appends those lines
 * to the log in AppDataFolder. handleUnhandledError runs these steps in that order and then shows
 * the message, but only when the application object is a QApplication. RvError captures the call
 * stack when it is constructed, so only the program's own errors carry a stack trace in their
 * record.
 */
#include "ErrorLog.h"

#include "Formatting.h"
#include "System.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

#include <cxxabi.h>
#include <execinfo.h>
#include <typeinfo>

namespace {

QString captureStack()
{
    void *frames[32];
    // At most 32 frames are taken, so the outer frames of a deeper stack are left out of the
    // trace.
    const int count = backtrace(frames, 32);
    // backtrace_symbols returns one malloc'd block that holds every string, so a single free below
    // releases all of them once they are copied into QStrings.
    char **symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QStringList lines;
    for (int i = 2; i < count; ++i)   // skip captureStack and the constructor
        lines.append(QString::fromLocal8Bit(symbols[i]));
    free(symbols);
    return lines.join(QLatin1String(" | "));
}

QString demangle(const char *name)
{
    int status = 0;
    // When demangling fails, status is non-zero and plain is null, so the raw mangled name is
    // kept; free(nullptr) does nothing.
    char *plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && plain ? plain : name);
    free(plain);
    return result;
}

} // namespace

RvError::RvError(const QString &message, const char *unit)
    : std::runtime_error(message.toStdString()), m_unit(unit), m_trace(captureStack())
{
}

// The unit is chosen in three ways: an RvError (or a subclass) supplies its own unit and stack;
// any other class gives its namespace, e.g. "a::b::Err" gives "a::b" and "std::runtime_error"
// gives "std"; a class with no namespace gives "ravendole". Only RvError records have a stack
// trace.
ErrorRecord describeException(const std::exception &error)
{
    ErrorRecord record;
    record.className = demangle(typeid(error).name());
    record.message = QString::fromUtf8(error.what());
    if (const auto *own = dynamic_cast<const RvError *>(&error)) {
        record.unit = QString::fromLatin1(own->unit());
        record.stackTrace = own->stackTrace();
    } else if (record.className.contains(QLatin1String("::"))) {
        record.unit = record.className.section(QLatin1String("::"), 0, -2);
    } else {
        record.unit = QStringLiteral("ravendole");
    }
    return record;
}

QStringList errorRecordLines(const ErrorRecord &record, const QDateTime &when)
{
    return {
        QLatin1String("Utilisateur/trice: ") + rv::platform::userName(),
        QLatin1String("Chemin de l'application") + rv::platform::executableFolder(),
        QLatin1String("Horaire de l'erreur Ravendole: ")
            + when.toString(QStringLiteral("hh'h'mm'm'ss's le 'yyyy-MM-dd")),
        QLatin1String("Classe: ") + record.className,
        QLatin1String("Message: ") + record.message,
        QLatin1String("Unit: ") + record.unit,
        QStringLiteral("Info complémentaire: ") + record.stackTrace,
        QString(60, QLatin1Char('_')),
    };
}

QString errorLogPath()
{
    return AppDataFolder() + QLatin1String("RVerreur.log");
}

bool appendErrorRecord(const ErrorRecord &record, const QDateTime &when, QString *error)
{
    QDir().mkpath(AppDataFolder());
    // Appending rather than rewriting the whole log: a failure half-way can then never cost
    // the records already there.
    QFile log(errorLogPath());
    // Append mode places every write at the end, even when another writer has grown the file.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = log.errorString();
        return false;
    }
    QByteArray bytes;
    // A log whose last line has no end gets one, so the record starts on a line of its own.
    if (log.size() > 0) {
        // The last byte is read through a second, read-only handle. When that handle cannot open
        // or seek, no newline is added.
        QFile reader(errorLogPath());
        if (reader.open(QIODevice::ReadOnly) && reader.seek(log.size() - 1) && reader.read(1) != "\n")
            bytes.append('\n');
    }
    for (const QString &line : errorRecordLines(record, when))
        bytes.append(line.toUtf8()).append('\n');
    // A short write is treated as a failure, the same as a failed flush.
    if (log.write(bytes) != bytes.size() || !log.flush()) {
        if (error)
            *error = log.errorString();
        return false;
    }
    return true;
}

void handleUnhandledError(const std::exception &error)
{
    const ErrorRecord record = describeException(error);
    QString failure;
    if (!appendErrorRecord(record, QDateTime::currentDateTime(), &failure))
        qWarning("cannot write the error log %s: %s", qPrintable(errorLogPath()), qPrintable(failure));
    // A bare QCoreApplication, such as the one the non-GUI bench engines run under, cannot show a
    // box. There the error reaches only the log, or qWarning when the log fails.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Ravendole"), record.message);
}

// Returns false without calling the desktop when no log has been written yet.
bool ActionErLogFileExecute()
{
    if (!QFile::exists(errorLogPath()))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(errorLogPath()));
}

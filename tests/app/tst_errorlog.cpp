/*
 * Checks the error log: the eight lines that describe one error, that each appended error adds its
 * own record to the log file, and that an exception thrown while an event is delivered reaches
 * that file. The tests share one log path, so each test that counts records removes the file
 * first.
 */
#include "Application.h"
#include "ErrorLog.h"
#include "Formatting.h"
#include "TestEnv.h"

#include <QMessageBox>
#include <QTimer>

class tst_ErrorLog : public QObject
{
    Q_OBJECT
private slots:
    void recordLines();
    void twoErrorsAppendTwoRecords();
    void exceptionInAnEventHandlerIsLogged();
};

void tst_ErrorLog::recordLines()
{
    ErrorRecord record{"std::runtime_error", "boom", "std", ""};
    // A fixed time shows the layout: 14:05:09 becomes "14h05m09s", followed by the ISO date.
    const QStringList lines = errorRecordLines(record, QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)));
    QCOMPARE(lines.size(), 8);
    QVERIFY(lines[0].startsWith("Utilisateur/trice: "));
    QVERIFY(lines[1].startsWith("Chemin de l'application/"));
    QVERIFY(lines[1].endsWith('/'));
    QCOMPARE(lines[2], QStringLiteral("Horaire de l'erreur Ravendole: 14h05m09s le 2026-03-01"));
    QCOMPARE(lines[3], QStringLiteral("Classe: std::runtime_error"));
    QCOMPARE(lines[4], QStringLiteral("Message: boom"));
    QCOMPARE(lines[5], QStringLiteral("Unit: std"));
    // An empty extra-info field still yields its label, so a record keeps its line count.
    QCOMPARE(lines[6], QStringLiteral("Info complémentaire: "));
    QCOMPARE(lines[7], QString(60, '_'));
}

void tst_ErrorLog::twoErrorsAppendTwoRecords()
{
    // Removing the whole data folder checks that appending creates missing folders before it
    // writes.
    QDir(AppDataFolder()).removeRecursively();   // the handler creates the folder itself
    QFile::remove(errorLogPath());
    QVERIFY(appendErrorRecord(describeException(std::runtime_error("first")), QDateTime::currentDateTime()));
    QVERIFY(appendErrorRecord(describeException(RvError("second", "shred")), QDateTime::currentDateTime()));
    QFile log(errorLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // Two records of eight lines each. SkipEmptyParts drops only the trailing newline, because no
    // record line is empty, so the second record starts at index 8.
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines[4], QStringLiteral("Message: first"));
    QCOMPARE(lines[3], QStringLiteral("Classe: std::runtime_error"));
    QCOMPARE(lines[12], QStringLiteral("Message: second"));
    QCOMPARE(lines[11], QStringLiteral("Classe: RvError"));
    QCOMPARE(lines[13], QStringLiteral("Unit: shred"));
    QVERIFY(lines[14].size() > QStringLiteral("Info complémentaire: ").size());   // the stack
}

class Thrower : public QObject
{
protected:
    void customEvent(QEvent *) override { throw std::runtime_error("from a handler"); }
};

void tst_ErrorLog::exceptionInAnEventHandlerIsLogged()
{
    QFile::remove(errorLogPath());
    auto *app = qobject_cast<RvApplication *>(qApp);
    QVERIFY(app);
    // The handler shows an information box: close it as soon as it appears.
    QTimer closer;
    // Polling every 20 ms accepts whichever message box is modal, so the box shown for each error
    // cannot stall the event loop that QTRY_VERIFY spins.
    connect(&closer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->accept();
    });
    closer.start(20);
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTRY_VERIFY(QFile::exists(errorLogPath()));
    const auto records = [] {
        QFile log(errorLogPath());
        // A log that cannot be opened yet counts as -1, which never equals 2, so QTRY_COMPARE
        // keeps polling. A count of two shows that logging goes on after the first throw.
        return log.open(QIODevice::ReadOnly) ? log.readAll().count("Message: from a handler") : -1;
    };
    QTRY_COMPARE(records(), qsizetype(2));
}

int main(int argc, char **argv)
{
    // The user folders are isolated before the application object is built, and the sandbox is
    // removed only after every test has run.
    rvtest::isolateUserFolders();
    RvApplication app(argc, argv);
    tst_ErrorLog tc;
    const int result = QTest::qExec(&tc, argc, argv);
    rvtest::removeSandbox();
    return result;
}
#include "tst_errorlog.moc"

// Network locations: only a network URL with a host is mounted, by gio with an argument list
// (the location alone after "--"), and a failure always comes back with a text. A stand-in
// gio on PATH records what it was given.
#include "NetworkMount.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace rv::platform;

class tst_NetworkMount : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests. It writes an sh script named gio into a temporary folder and
    // puts that folder first on PATH, so NetworkMount finds it before any other gio. The script
    // writes each argument on its own line to the file named by FAKE_GIO_LOG, copies FAKE_GIO_SAYS
    // to standard error when it is set, and exits with FAKE_GIO_EXIT, or 0 when unset.
    void initTestCase()
    {
        QVERIFY(m_bin.isValid());
        m_log = m_bin.filePath(QStringLiteral("gio.log"));
        QFile script(m_bin.filePath(QStringLiteral("gio")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_GIO_LOG\"\n"
                     "[ -n \"$FAKE_GIO_SAYS\" ] && printf '%s\\n' \"$FAKE_GIO_SAYS\" >&2\n"
                     "exit \"${FAKE_GIO_EXIT:-0}\"\n");
        script.close();
        // Owner read and execute only; without the execute bit the script could not be run from
        // PATH.
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + qgetenv("PATH"));
        qputenv("FAKE_GIO_LOG", QFile::encodeName(m_log));
    }

    // Runs before each test. Removing the log lets a test tell that gio never ran, rather than
    // read the arguments of an earlier run.
    void init() { QFile::remove(m_log); }

    void runsGioWithTheLocationAlone_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("mount") << QStringLiteral("smb://server/share") << int(NetworkMount::Mount)
                               << QStringList{"mount", "--", "smb://server/share"};
        QTest::newRow("unmount") << QStringLiteral("sftp://user@host/home") << int(NetworkMount::Unmount)
                                 << QStringList{"mount", "-u", "--", "sftp://user@host/home"};
        // The blank reaches gio percent-encoded as %20, while "$(reboot);x" stays inside the same
        // single argument after "--". One log line per argument shows that nothing was split or
        // run by a shell.
        QTest::newRow("dash and shell characters stay one argument")
            << QStringLiteral("smb://server/-rf $(reboot);x") << int(NetworkMount::Mount)
            << QStringList{"mount", "--", "smb://server/-rf%20$(reboot);x"};
    }
    void runsGioWithTheLocationAlone()
    {
        QFETCH(QString, location);
        QFETCH(int, action);
        QFETCH(QStringList, arguments);
        // The environment outlives each test, and failureAlwaysHasAText sets the exit code to 2,
        // so the code is set back to 0 here.
        qputenv("FAKE_GIO_EXIT", "0");
        NetworkMount mount;
        QSignalSpy finished(&mount, &NetworkMount::finished);
        QVERIFY(mount.start(QUrl(location), NetworkMount::Action(action)));
        // finished comes later from the event loop, which wait runs for up to ten seconds. Its
        // first argument is the error text, empty on success.
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toString(), QString());
        QFile log(m_log);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // SkipEmptyParts drops the empty string that follows the script's last newline.
        QCOMPARE(QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), arguments);
    }

    // The rows refused are a web scheme, a share URL with an empty host, a path with no scheme and
    // a leading dash.
    void refusesWhatIsNoNetworkLocation_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("web page") << QStringLiteral("https://server/share");
        QTest::newRow("no host") << QStringLiteral("smb:///share");
        QTest::newRow("local path") << QStringLiteral("/etc");
        QTest::newRow("option") << QStringLiteral("--help");
    }
    void refusesWhatIsNoNetworkLocation()
    {
        QFETCH(QString, location);
        NetworkMount mount;
        QVERIFY(!isNetworkLocation(QUrl(location)));
        QVERIFY(!mount.start(QUrl(location), NetworkMount::Mount));
        // A refused start never runs gio, so the log that init removed must still be absent.
        QVERIFY(!QFile::exists(m_log));
    }

    void failureAlwaysHasAText_data()
    {
        QTest::addColumn<QByteArray>("says");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tool's message") << QByteArray("gio: smb://server/: Connection refused")
                                        << QStringLiteral("gio: smb://server/: Connection refused");
        // With nothing on standard error, the text is built from the command name and exit code 2.
        QTest::newRow("silent") << QByteArray() << QStringLiteral("«\u00a0gio mount\u00a0» a échoué (code 2).");
    }
    void failureAlwaysHasAText()
    {
        QFETCH(QByteArray, says);
        QFETCH(QString, expected);
        qputenv("FAKE_GIO_EXIT", "2");
        qputenv("FAKE_GIO_SAYS", says);
        NetworkMount mount;
        QSignalSpy finished(&mount, &NetworkMount::finished);
        QVERIFY(mount.start(QUrl(QStringLiteral("smb://server/share")), NetworkMount::Mount));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toString(), expected);
        // Cleared so that later tests see no message on standard error.
        qunsetenv("FAKE_GIO_SAYS");
    }

private:
    // The folder lives as long as the test object, so the script stays on PATH for every test.
    QTemporaryDir m_bin;
    QString m_log;
};

RV_TEST_MAIN_CORE(tst_NetworkMount)
#include "tst_networkmount.moc"

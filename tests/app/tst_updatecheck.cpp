#include "SettingsKey.h"
#include "UpdateCheck.h"
#include "TestEnv.h"
#include "UpdateRecord.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

// A one-purpose HTTP server on 127.0.0.1: reads a request, then answers as its mode says.
class VersionServer : public QObject
{
public:
    // `Silent` never replies. `Trickle` sends one body byte every 200 ms of a promised 100000.
    // `Huge` sends 10 MiB. The three `Redirect` modes answer with 302s.
    enum Mode { Body, Silent, Trickle, Huge, RedirectLoop, RedirectToFile, RedirectChain };

    VersionServer(Mode mode, QByteArray body = {}) : m_mode(mode), m_body(std::move(body))
    {
        connect(&m_server, &QTcpServer::newConnection, this, &VersionServer::accept);
        // Port 0 lets the system choose a free port, which `url()` reads back from the listening
        // server.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
    }
    QUrl url(const QString &path = QStringLiteral("/version")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    QByteArray lastRequest() const { return m_request; }
    int requests() const { return m_requests; }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Parenting each socket to the server object deletes it, and any `Trickle` timer it
            // owns, when the server goes out of scope.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                m_pending[socket] += socket->readAll();
                // A GET has no body, so the blank line after the headers ends the request. Partial
                // reads pile up in `m_pending` until it arrives, and `take()` drops the entry.
                if (m_pending[socket].contains("\r\n\r\n")) {
                    m_request = m_pending.take(socket);
                    ++m_requests;
                    answer(socket);
                }
            });
        }
    }
    void answer(QTcpSocket *socket)
    {
        // The second space-separated token of the request line, e.g. "/r2" from "GET /r2
        // HTTP/1.1".
        const QByteArray path = m_request.split(' ').value(1);
        switch (m_mode) {
        case Body:
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_body.size())
                          + "\r\nConnection: close\r\n\r\n" + m_body);
            socket->disconnectFromHost();
            break;
        case Silent:
            break;
        case Trickle: {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            auto *timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket] { socket->write("2"); });
            timer->start(200);
            break;
        }
        case Huge: {
            const qint64 size = 10 * 1024 * 1024;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n");
            socket->write(QByteArray(size, '9'));
            break;
        }
        case RedirectLoop:
            // Sends the client back to the path it just asked for, so it never reaches a body.
            redirect(socket, path);
            break;
        case RedirectToFile:
            redirect(socket, "file:///etc/hostname");
            break;
        case RedirectChain: {
            // /r3 → /r2 → /r1 → /r0, which holds the body.
            const int left = path.mid(2).toInt();
            if (left > 0)
                redirect(socket, "/r" + QByteArray::number(left - 1));
            else {
                // Answers the last hop as a plain `Body` reply, then restores the mode for the
                // next connection.
                m_mode = Body;
                answer(socket);
                m_mode = RedirectChain;
            }
            break;
        }
        }
    }
    void redirect(QTcpSocket *socket, const QByteArray &target)
    {
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + target + "\r\nContent-Length: 0\r\n\r\n");
    }

    QTcpServer m_server;
    Mode m_mode;
    QByteArray m_body;
    QByteArray m_request;
    QHash<QTcpSocket *, QByteArray> m_pending;
    int m_requests = 0;
};

class tst_UpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void outcome_data();
    void outcome();
    void sendsTheExactUserAgent();
    void serverDownKeepsTheRecord();
    void hostileServersEndWithinTheDeadline_data();
    void hostileServersEndWithinTheDeadline();
    void followsUpToThreeRedirects_data();
    void followsUpToThreeRedirects();

private:
    // Runs the check off this thread while this thread serves the requests.
    static UpdateOutcome check(const QUrl &url, const QString &local, std::chrono::milliseconds deadline = 10s);
    static QString record();
};

UpdateOutcome tst_UpdateCheck::check(const QUrl &url, const QString &local, std::chrono::milliseconds deadline)
{
    QFutureWatcher<UpdateOutcome> watcher;
    QSignalSpy done(&watcher, &QFutureWatcher<UpdateOutcome>::finished);
    // The lambda copies `url`, `local` and `deadline`, because it runs on a pool thread after this
    // frame may be waiting.
    watcher.setFuture(QtConcurrent::run([=] { return recordUpdateResult(fetchVersionText(url, deadline).text, local); }));
    if (!watcher.isFinished())
        done.wait(int((deadline + 5s) / 1ms));
    // A check still running after the wait yields `StoreFailed`, so every comparison against it
    // fails instead of blocking on `result()`.
    return watcher.future().isFinished() ? watcher.result() : UpdateOutcome::StoreFailed;
}

QString tst_UpdateCheck::record()
{
    SettingsKey key(SettingsKey::Access::ReadOnly);
    // Returns a null string when the key or the value is missing, which is how the data rows write
    // an absent record.
    if (!key.openKey(QStringLiteral("Mainform"), false) || !key.valueExists(QStringLiteral("NouvelleVersion")))
        return QString();
    return key.readString(QStringLiteral("NouvelleVersion"));
}

void tst_UpdateCheck::init()
{
    // Every test starts without a stored record.
    rvtest::setUpdateRecord(QString());
}

void tst_UpdateCheck::outcome_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("before");   // the record before the check; null = absent
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("after");
    const QString none;
    QTest::newRow("2.1 over 2.0.9.9 is newer") << QByteArray("2.1") << "2.0.9.9" << none
                                               << int(UpdateOutcome::Newer) << "2.1";
    QTest::newRow("same version with a line break deletes the record")
        << QByteArray("2.1.0.5\n") << "2.1.0.5" << QStringLiteral("2.1") << int(UpdateOutcome::NotNewer) << none;
    QTest::newRow("older remote deletes the record")
        << QByteArray("1.9") << "2.0" << QStringLiteral("2.1") << int(UpdateOutcome::NotNewer) << none;
    // The record keeps the blanks as received, while `recordedNewVersion()` returns it trimmed
    // (checked in `outcome()`).
    QTest::newRow("leading blanks are skipped")
        << QByteArray("   3.0.1") << "2.9" << none << int(UpdateOutcome::Newer) << "   3.0.1";
    QTest::newRow("blank body keeps the record")
        << QByteArray(" \r\n") << "2.0" << QStringLiteral("2.5") << int(UpdateOutcome::NoAnswer) << "2.5";
    // An empty running version gives `NoAnswer` and leaves the earlier record in place.
    QTest::newRow("no running version writes nothing")
        << QByteArray("2.1") << "" << QStringLiteral("2.0.5") << int(UpdateOutcome::NoAnswer) << "2.0.5";
}

void tst_UpdateCheck::outcome()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, local);
    QFETCH(QString, before);
    QFETCH(int, outcome);
    QFETCH(QString, after);
    rvtest::setUpdateRecord(before);
    VersionServer server(VersionServer::Body, body);
    QCOMPARE(int(check(server.url(), local)), outcome);
    QCOMPARE(record(), after);
    // `recordedNewVersion()` is compared with the trimmed record, e.g. "   3.0.1" gives "3.0.1".
    QCOMPARE(recordedNewVersion(), after.trimmed());
}

void tst_UpdateCheck::sendsTheExactUserAgent()
{
    VersionServer server(VersionServer::Body, "1.0");
    check(server.url(), QStringLiteral("1.0"));
    QVERIFY(server.lastRequest().startsWith("GET /version HTTP/1.1\r\n"));
    // The header is matched byte for byte, so any change to the agent string fails here.
    QVERIFY2(server.lastRequest().contains("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0\r\n"),
             server.lastRequest());
}

void tst_UpdateCheck::serverDownKeepsTheRecord()
{
    QUrl url;
    {
        // The server closes with this scope, so the check connects to a port with no listener.
        VersionServer gone(VersionServer::Body);
        url = gone.url();
    }
    rvtest::setUpdateRecord(QStringLiteral("2.1"));
    QCOMPARE(check(url, QStringLiteral("2.0")), UpdateOutcome::NoAnswer);
    QCOMPARE(recordedNewVersion(), QStringLiteral("2.1"));   // the end handler shows the message again
}

void tst_UpdateCheck::hostileServersEndWithinTheDeadline_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("never answers") << int(VersionServer::Silent);
    QTest::newRow("one byte at a time") << int(VersionServer::Trickle);
    QTest::newRow("10 MB body") << int(VersionServer::Huge);
    QTest::newRow("redirect loop") << int(VersionServer::RedirectLoop);
    QTest::newRow("redirect to file:") << int(VersionServer::RedirectToFile);
}

void tst_UpdateCheck::hostileServersEndWithinTheDeadline()
{
    QFETCH(int, mode);
    rvtest::setUpdateRecord(QStringLiteral("2.1"));
    VersionServer server{VersionServer::Mode(mode)};
    QElapsedTimer clock;
    clock.start();
    const auto deadline = 2s;
    QCOMPARE(check(server.url(), QStringLiteral("2.0"), deadline), UpdateOutcome::NoAnswer);
    // A 2 s deadline with a 500 ms allowance for thread start-up and teardown.
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(record(), QStringLiteral("2.1"));
    // One request plus at most three redirects means at most four requests, even for the loop.
    QVERIFY(server.requests() <= 4);   // the first request and at most three redirects
}

void tst_UpdateCheck::followsUpToThreeRedirects_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<int>("outcome");
    QTest::newRow("three redirects") << 3 << int(UpdateOutcome::Newer);
    QTest::newRow("four redirects") << 4 << int(UpdateOutcome::NoAnswer);
}

void tst_UpdateCheck::followsUpToThreeRedirects()
{
    QFETCH(int, hops);
    QFETCH(int, outcome);
    VersionServer server(VersionServer::RedirectChain, "9.0");
    // "/r3" takes four requests to reach the body (three redirects) and passes. "/r4" needs a
    // fourth redirect and must give `NoAnswer`.
    QCOMPARE(int(check(server.url(QStringLiteral("/r%1").arg(hops)), QStringLiteral("2.0"))), outcome);
}

RV_TEST_MAIN_CORE(tst_UpdateCheck)
#include "tst_updatecheck.moc"

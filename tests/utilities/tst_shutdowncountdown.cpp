/*
 * Checks the two plain helpers behind the shutdown countdown. One splits the remaining
 * milliseconds into days, hours, minutes and seconds, which are then written out with the given
 * French words. The other computes the progress-bar position from the remaining and total times.
 */
#include "ShutdownCountdown.h"
#include "TestEnv.h"

using namespace shutdown;

class tst_ShutdownCountdown : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void bar_data();
    void bar();
};

void tst_ShutdownCountdown::texts_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("text");
    // Zero units before the seconds are left out and the seconds are always shown. A plural s is
    // added only above 1, and every word is followed by a blank.
    QTest::newRow("1 day 2 hours 5 seconds") << qint64((86400 + 7200 + 5) * 1000LL) << "1 jour 2 heures 5 secondes ";
    // The 999 extra milliseconds are dropped, not rounded up.
    QTest::newRow("a day later") << qint64((7200 + 5) * 1000LL + 999) << "2 heures 5 secondes ";
    QTest::newRow("3 days 1 minute") << qint64((3 * 86400 + 60) * 1000LL) << "3 jours 1 minute 0 seconde ";
    QTest::newRow("1 second") << qint64(1500) << "1 seconde ";
    QTest::newRow("0 seconds") << qint64(999) << "0 seconde ";
    // A negative remaining time reads as 0 seconds.
    QTest::newRow("past") << qint64(-4000) << "0 seconde ";
}

void tst_ShutdownCountdown::texts()
{
    QFETCH(qint64, milliseconds);
    QFETCH(QString, text);
    const QStringList words{QStringLiteral("jour"), QStringLiteral("heure"), QStringLiteral("minute"), QStringLiteral("seconde")};
    QCOMPARE(remainingText(splitRemaining(milliseconds), words), text);
}

void tst_ShutdownCountdown::bar_data()
{
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("position");
    // The expected position is remaining × 100 / total, rounded half to even: 179/180 gives 99.4,
    // so 99. Remaining not below total, or a zero total, gives 0.
    QTest::newRow("179 of 180") << qint64(179) << qint64(180) << 99;
    QTest::newRow("half to even, down") << qint64(1) << qint64(8) << 12;    // 12.5
    QTest::newRow("half to even, up") << qint64(3) << qint64(8) << 38;      // 37.5
    QTest::newRow("not below total") << qint64(180) << qint64(180) << 0;
    QTest::newRow("zero total") << qint64(-1) << qint64(0) << 0;
}

void tst_ShutdownCountdown::bar()
{
    QFETCH(qint64, remaining);
    QFETCH(qint64, total);
    QFETCH(int, position);
    QCOMPARE(barPosition(remaining, total), position);
}

RV_TEST_MAIN_CORE(tst_ShutdownCountdown)
#include "tst_shutdowncountdown.moc"

/*
 * Tests TRVProgressDialog: how 64-bit positions map onto a 0..100 bar, the remaining-time text in
 * English and through a language file, the estimate measured by an injected clock, label
 * truncation, and the cancel button. Each test builds its own dialog. The language file and locale
 * are global, so timeLeft sets them for every row and clears the language file afterwards.
 */
#include "RVProgressDialog.h"
#include "Formatting.h"
#include "LanguageFile.h"
#include "TestEnv.h"

#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

class tst_RVProgressDialog : public QObject
{
    Q_OBJECT
private slots:
    void percentage_data();
    void percentage();
    void timeLeft_data();
    void timeLeft();
    void estimateFromShowTime();
    void truncation_data();
    void truncation();
    void cancelButton();
};

void tst_RVProgressDialog::percentage_data()
{
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("bar");
    // 5<<40 out of 10<<40 gives 50.
    QTest::newRow("half of 10 TiB") << qint64(0) << (qint64(10) << 40) << (qint64(5) << 40) << 50;
    // 8.1e18 / 9e18 is 0.9, so the bar reads 90. Position × 100 would be out of qint64 range, so
    // this row fails if the percentage were taken through that product.
    QTest::newRow("near the 64-bit limit") << qint64(0) << qint64(9e18) << qint64(8.1e18) << 90;
    // The position is measured from the minimum: (150 - 100) / (300 - 100) = 25 %.
    QTest::newRow("offset range") << qint64(100) << qint64(300) << qint64(150) << 25;
    // When minimum equals maximum the bar stays at 0 instead of dividing by zero.
    QTest::newRow("empty range: bar stays") << qint64(0) << qint64(0) << qint64(5) << 0;
    QTest::newRow("past the end is clamped") << qint64(0) << qint64(10) << qint64(30) << 100;
}

void tst_RVProgressDialog::percentage()
{
    QFETCH(qint64, minimum);
    QFETCH(qint64, maximum);
    QFETCH(qint64, position);
    QFETCH(int, bar);
    TRVProgressDialog dialog;
    dialog.setI64Min(minimum);
    dialog.setI64Max(maximum);
    dialog.setI64Position(position);
    QCOMPARE(dialog.position(), bar);
    // The bar's own range stays 0..100 whatever 64-bit range is set.
    QCOMPARE(dialog.maximum(), 100);
}

// Each amount takes its own singular or plural: 0 and 1 are singular in French only.
void tst_RVProgressDialog::timeLeft_data()
{
    QTest::addColumn<bool>("french");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("one day three hours") << false << 27.0 * 3600 << "1 day, 3 hours";
    QTest::newRow("two hours five minutes") << false << 2 * 3600.0 + 300 << "2 hours, 5 minutes";
    QTest::newRow("one minute one second") << false << 61.0 << "1 minute, 1 second";
    QTest::newRow("59 seconds") << false << 59.0 << "59 seconds";
    QTest::newRow("nothing left") << false << 0.0 << "0 seconds";
    QTest::newRow("French, one day no hour") << true << 24.0 * 3600 << "1 jour, 0 heure";
    QTest::newRow("French, one minute two seconds") << true << 62.0 << "1 minute, 2 secondes";
    QTest::newRow("French, nothing left") << true << 0.0 << "0 seconde";
}

void tst_RVProgressDialog::timeLeft()
{
    QFETCH(bool, french);
    QFETCH(double, seconds);
    QFETCH(QString, text);
    LanguageFile language;
    language.parse("[RVProgressDialog]\nStrJour=%1 jour\nStrJours=%1 jours\nStrHeure=%1 heure\n"
                   "StrHeures=%1 heures\nStrMinute=%1 minute\nStrMinutes=%1 minutes\n"
                   "StrSeconde=%1 seconde\nStrSecondes=%1 secondes\n");
    // English rows run with no language file, so their words come from the built-in texts.
    setAppLanguageFile(french ? &language : nullptr);
    setAppLocale(french ? QLocale(QLocale::French) : QLocale(QLocale::English));
    QCOMPARE(timeLeftText(seconds / 86400.0), text);
    // Clears the language file so later tests do not read the French texts. The locale is not
    // reset here.
    setAppLanguageFile(nullptr);
}

void tst_RVProgressDialog::estimateFromShowTime()
{
    QDateTime now(QDate(2024, 1, 1), QTime(12, 0));
    TRVProgressDialog dialog;
    // An injected clock makes the elapsed time exact, so the estimate can be checked to the
    // second.
    dialog.setClock([&now] { return now; });
    dialog.setShowTimeRemaining(true);
    dialog.show();
    now = now.addSecs(10);
    dialog.setI64Max(1000);
    dialog.setI64Position(0);
    // With no progress yet there is no rate, so the estimate cannot be given.
    QCOMPARE(dialog.estimateText(), QString("<unknown>"));
    dialog.setI64Position(250);   // a quarter in 10 s: 30 s to go
    QCOMPARE(dialog.estimateText(), QString("30 seconds"));
    now = now.addSecs(5);
    // After the restart the clock starts again from here and the count starts from zero: 500 of
    // 1000 in 20 s is 25 per second, so the other 500 take 20 s. Counting from 250 would give 40 s
    // instead.
    dialog.restartEstimate();     // a new file: measured from now
    now = now.addSecs(20);
    dialog.setI64Position(500);
    QCOMPARE(dialog.estimateText(), QString("20 seconds"));
}

void tst_RVProgressDialog::truncation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("fits") << "short" << 1000;
    QTest::newRow("cut") << "Destruction (Gutmann (35 pass) passe 12/35) /home/user/a/very/long/path.bin" << 120;
    QTest::newRow("tiny") << "abcdef" << 3;
}

void tst_RVProgressDialog::truncation()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    const QFontMetrics metrics(QApplication::font());
    const QString shown = TRVTruncatingLabel::truncated(text, metrics, width);
    // The result must fit the width in every case, including "tiny", where even "..." may be too
    // wide.
    QVERIFY(metrics.horizontalAdvance(shown) <= width);
    if (metrics.horizontalAdvance(text) <= width) {
        QCOMPARE(shown, text);
    } else if (metrics.horizontalAdvance("...") <= width) {
        QVERIFY(shown.endsWith("..."));
        QVERIFY(text.startsWith(shown.chopped(3)));
        // As long as fits: one more character would not.
        const QString longer = text.left(shown.size() - 2) + "...";
        QVERIFY(metrics.horizontalAdvance(longer) > width);
    }
}

void tst_RVProgressDialog::cancelButton()
{
    TRVProgressDialog dialog;
    dialog.show();
    QSignalSpy spy(&dialog, &TRVProgressDialog::cancelRequested);
    // The button is found by its object name.
    auto *button = dialog.findChild<QPushButton *>("pbCancel");
    QVERIFY(button);
    QCOMPARE(button->text(), QString("&Abandonner"));
    QTest::keyClick(&dialog, Qt::Key_Escape);   // Escape is the cancel button
    QVERIFY(dialog.Cancel);
    // Disabling the button after the press means a second press cannot emit the signal again,
    // which is why the spy counts 1.
    QVERIFY(!button->isEnabled());
    QVERIFY(dialog.isVisible());                // the caller closes it, not the button
    QCOMPARE(spy.count(), 1);
    dialog.close();
    // The close request is refused after a cancel, and the dialog stays visible.
    QVERIFY(dialog.isVisible());
}

RV_TEST_MAIN(tst_RVProgressDialog)
#include "tst_rvprogressdialog.moc"

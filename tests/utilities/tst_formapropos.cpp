/*
 * Checks the about window against a fixed set of machine facts, a record of the update check and
 * an injected link opener. Each test builds TFormApropos with a facts provider and an opener that
 * records URLs instead of launching them. What the window shows or would open can then be read
 * without using the real machine or browser. The WindowFixture member supplies the language texts
 * that the expected strings are compared with.
 */
#include "FormApropos.h"
#include "SettingsKey.h"
#include "TestEnv.h"
#include "UpdateRecord.h"
#include "WindowFixture.h"

#include <QGroupBox>
#include <QPushButton>
#include <QUrlQuery>

namespace {

MachineFacts sampleFacts()
{
    MachineFacts f;
    f.boardManufacturer = QStringLiteral("Board Maker");
    f.boardModel = QStringLiteral("B-450");
    f.boardVersion = QStringLiteral("1.0");
    f.operatingSystem = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    // processorListText joins the entries with no separator between them, as the expected "CPU A
    // (8 cores)CPU B (12 cores)" shows.
    f.processors = processorListText({{QStringLiteral("CPU A"), 8}, {QStringLiteral("CPU B"), 12}});
    // 8 << 30 bytes is what the window shows as 8192 Mo (8 × 1024).
    f.memoryBytes = 8ull << 30;
    // graphicsMemoryBytes is left unset here, so the graphics label starts with the name alone.
    f.graphicsName = QStringLiteral("<b>Adapter</b>");
    return f;
}

} // namespace

class tst_FormApropos : public QObject
{
    Q_OBJECT
private slots:
    void machineLines();
    void noticeFollowsTheRecord();
    void linksOpenThePublisherPages();

private:
    WindowFixture m_fixture;
};

void tst_FormApropos::machineLines()
{
    MachineFacts facts = sampleFacts();
    // The provider captures facts by reference, so a change to facts after construction is seen on
    // the next read.
    TFormApropos form(nullptr, [&] { return facts; }, [](const QUrl &) { return true; });
    form.show();
    // Every label puts a non-breaking space (U+00A0) before its colon, so each expected string is
    // built with it.
    const QChar nbsp(0x00A0);
    QCOMPARE(child<QLabel>(&form, "Label1")->text(),
             QStringLiteral("Carte mère%1: Board Maker - Modèle%1: B-450 - Version%1: 1.0").arg(nbsp));
    QCOMPARE(child<QLabel>(&form, "Label2")->text(), QStringLiteral("Système%1: Debian GNU/Linux 12 (bookworm)").arg(nbsp));
    QCOMPARE(child<QLabel>(&form, "Label3")->text(),
             QStringLiteral("Processeur(s)%1: CPU A (8 cores)CPU B (12 cores)").arg(nbsp));
    QCOMPARE(child<QLabel>(&form, "Label4")->text(), QStringLiteral("Mémoire vive%1: 8192 Mo").arg(nbsp));
    // A name from outside is shown as it is, never read as markup.
    QCOMPARE(child<QLabel>(&form, "Label5")->text(), QStringLiteral("Carte graphique%1: <b>Adapter</b>").arg(nbsp));
    QCOMPARE(child<QLabel>(&form, "Label5")->textFormat(), Qt::PlainText);
    // The memory of the adapter shows when its driver tells it; a double-click reads anew.
    facts.graphicsMemoryBytes = 512ull << 20;
    QTest::mouseDClick(child<QGroupBox>(&form, "GroupBoxOrdi"), Qt::LeftButton);
    // 512 << 20 bytes appears as 512 Mo after the name.
    QCOMPARE(child<QLabel>(&form, "Label5")->text(), QStringLiteral("Carte graphique%1: <b>Adapter</b> 512 Mo").arg(nbsp));
    // The version label only has to contain the executable's version; its other wording is not
    // fixed here.
    QVERIFY(child<QLabel>(&form, "LabelA")->text().contains(ExeFileVersion()));
    QVERIFY(!child<QLabel>(&form, "LabelNom")->text().isEmpty());
}

void tst_FormApropos::noticeFollowsTheRecord()
{
    // An empty record means no newer version is known: the notice shows StrNewVer2 in normal
    // weight and the download button stays hidden.
    rvtest::setUpdateRecord(QString());
    TFormApropos form(nullptr, sampleFacts, [](const QUrl &) { return true; });
    form.show();
    auto *notice = child<QLabel>(&form, "LabelVersion");
    auto *button = child<QPushButton>(&form, "SpeedBtnMAJ");
    // QTRY_COMPARE runs the event loop until the notice is set, since it may be filled after show
    // returns.
    QTRY_COMPARE(notice->text(), m_fixture.text("FenetrePrincipale", "StrNewVer2"));
    QVERIFY(!notice->font().bold());
    QVERIFY(button->isHidden());
    QCOMPARE(button->text(), m_fixture.text("FenetrePrincipale", "StrNewVer3"));

    // The check records a version while the window is open: the next repaint shows it.
    rvtest::setUpdateRecord(QStringLiteral("2.1.0.5\n"));
    // update() only schedules a repaint, which the QTRY_COMPARE below lets run; the record's
    // trailing newline does not reach the notice.
    form.update();
    QTRY_COMPARE(notice->text(), m_fixture.text("FenetrePrincipale", "StrNewVer1") + QStringLiteral(" 2.1.0.5"));
    QVERIFY(notice->font().bold());
    QVERIFY(!button->isHidden());
    // The record is emptied again so later tests start with no version known.
    rvtest::setUpdateRecord(QString());
}

void tst_FormApropos::linksOpenThePublisherPages()
{
    QList<QUrl> opened;
    // The opener records each URL and returns true, so the window is told every opening succeeded.
    TFormApropos form(nullptr, sampleFacts, [&](const QUrl &url) { opened.append(url); return true; });
    form.show();
    child<QPushButton>(&form, "SpeedBtnMAJ")->click();
    // The link text "#" carries no address: the support label is expected to open its mail link
    // whatever text it reports.
    emit child<QLabel>(&form, "URLLabelSupport")->linkActivated(QStringLiteral("#"));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(0).path(), QStringLiteral("/ravendole/telechargement"));
    QCOMPARE(opened.at(1).scheme(), QStringLiteral("mailto"));
    QCOMPARE(opened.at(1).path(), TFormApropos::supportAddress());
    // FullyDecoded restores the subject's quotes, apostrophe and blanks from percent-encoding
    // before the comparison.
    QCOMPARE(QUrlQuery(opened.at(1)).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QStringLiteral("Ravendole - Demande d'informations (email de \"A propos\")"));
}

RV_TEST_MAIN(tst_FormApropos)
#include "tst_formapropos.moc"

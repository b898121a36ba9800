/*
 * Checks the digest window on several cases: digests of a one-file selection, refusals of the
 * Recalculer button, a file that cannot be read, and the comparison of a pasted digest. Files are
 * written to the system temporary directory. The window reads the selection through a callback
 * over m_selection, so a test changes what the window sees by assigning that member before
 * clicking. A new WindowFixture is made for each test, so the messages of one test never reach the
 * next.
 */
#include "FormHash.h"
#include "TestEnv.h"
#include "WindowFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

class tst_FormHash : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsDigestsOfTheSelectedFile();
    void recalculerRefusesAndKeepsDigests_data();
    void recalculerRefusesAndKeepsDigests();
    void recalculerTakesTheNewSelection();
    void unreadableFileIsNamed();
    void comparesPastedDigest();

private:
    QString writeFile(const QString &name, const QByteArray &content);
    TFormHash *openFor(const QString &path);

    // Rebuilt in init and dropped in cleanup; its messages list is what the tests read as the
    // texts the window reported.
    std::unique_ptr<WindowFixture> m_fixture;
    // Read by the window's selection callback each time it is called, so later assignments are
    // seen by an open window.
    SelectionList m_selection;
};

// Writes content to name in the temporary directory, replacing any earlier file. It aborts the run
// with qFatal if the file cannot be opened or is written short.
QString tst_FormHash::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = QDir::tempPath() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_FormHash::init()
{
    m_fixture = std::make_unique<WindowFixture>();
}

void tst_FormHash::cleanup()
{
    m_fixture.reset();
}

TFormHash *tst_FormHash::openFor(const QString &path)
{
    m_selection = {SelectionItem(path, false)};
    // The caller owns the returned window, which has no parent.
    auto *form = new TFormHash(nullptr, [this] { return m_selection; });
    // The spy is attached before show so a computation that ends during show is still caught.
    QSignalSpy done(form, &TFormHash::computed);
    form->show();
    // A timeout only warns, so the test's own checks report what is missing.
    if (!done.wait(10000))
        qWarning("no end of computation");
    return form;
}

void tst_FormHash::showsDigestsOfTheSelectedFile()
{
    const QString path = writeFile(QStringLiteral("check.txt"), "123456789");
    std::unique_ptr<TFormHash> form(openFor(path));
    // CBF43926 is the well-known CRC-32 check value of the nine ASCII digits "123456789"; the MD5
    // below is that input's digest in upper case.
    QCOMPARE(child<QLineEdit>(form.get(), "MemoCRC32")->text(), QStringLiteral("CBF43926"));
    QCOMPARE(child<QLineEdit>(form.get(), "MemoMD5")->text(), QStringLiteral("25F9E794323B453885F5181F1B624D0B"));
    // Only the first 16 hex digits of the SHA-512 digest are checked.
    QVERIFY(child<QPlainTextEdit>(form.get(), "MemoSHA512")->toPlainText().startsWith(QLatin1String("D9E6762DD1C8EAF6")));
    QCOMPARE(child<QLabel>(form.get(), "NomDuFichier")->text(), QStringLiteral("check.txt"));
    // The path label keeps the trailing slash, and the file name is shown apart from it.
    QCOMPARE(child<QLabel>(form.get(), "Chemin")->text(), QDir::tempPath() + QLatin1Char('/'));
    QVERIFY(m_fixture->messages.isEmpty());
}

void tst_FormHash::recalculerRefusesAndKeepsDigests_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("key");
    // Each row sets the selection the button will read: two items or none give StrMD5UnFich, one
    // folder gives StrSelectDossier.
    QTest::newRow("two items") << 2 << false << "StrMD5UnFich";
    QTest::newRow("nothing selected") << 0 << false << "StrMD5UnFich";
    QTest::newRow("a folder") << 1 << true << "StrSelectDossier";
}

void tst_FormHash::recalculerRefusesAndKeepsDigests()
{
    QFETCH(int, items);
    QFETCH(bool, folder);
    QFETCH(QString, key);
    const QString path = writeFile(QStringLiteral("kept.txt"), "123456789");
    std::unique_ptr<TFormHash> form(openFor(path));
    // Replaced after the first computation, so the refusal concerns the new selection while the
    // digests shown still belong to kept.txt.
    m_selection.clear();
    for (int i = 0; i < items; ++i)
        m_selection.append(SelectionItem(QDir::tempPath(), folder));
    child<QPushButton>(form.get(), "PngRecalc")->click();
    // text takes a const char * key, hence the Latin-1 conversion; exactly one message is
    // expected.
    QCOMPARE(m_fixture->messages, QStringList{m_fixture->text("FormHash", key.toLatin1().constData())});
    QVERIFY(!form->isComputing());
    QCOMPARE(child<QLineEdit>(form.get(), "MemoCRC32")->text(), QStringLiteral("CBF43926"));
    QCOMPARE(child<QLabel>(form.get(), "NomDuFichier")->text(), QStringLiteral("kept.txt"));
}

void tst_FormHash::recalculerTakesTheNewSelection()
{
    std::unique_ptr<TFormHash> form(openFor(writeFile(QStringLiteral("first"), "123456789")));
    // The second file is empty, whose CRC-32 is 00000000, so the new digests differ from the first
    // file's.
    m_selection = {SelectionItem(writeFile(QStringLiteral("second"), QByteArray()), false)};
    // Created after openFor has already waited, so it counts only the recalculation.
    QSignalSpy done(form.get(), &TFormHash::computed);
    child<QPushButton>(form.get(), "PngRecalc")->click();
    QVERIFY(done.wait(10000));
    QCOMPARE(child<QLineEdit>(form.get(), "MemoCRC32")->text(), QStringLiteral("00000000"));
    QCOMPARE(child<QLabel>(form.get(), "NomDuFichier")->text(), QStringLiteral("second"));
}

void tst_FormHash::unreadableFileIsNamed()
{
    // No file is written under this name here, so the window is expected to fail to read it.
    const QString path = QDir::tempPath() + QStringLiteral("/vanished");
    std::unique_ptr<TFormHash> form(openFor(path));
    QCOMPARE(m_fixture->messages.size(), 1);
    QVERIFY2(m_fixture->messages.first().contains(path), qPrintable(m_fixture->messages.first()));
    QVERIFY(child<QLineEdit>(form.get(), "MemoMD5")->text().isEmpty());
    // The status bar still shows the waiting text after the failure.
    QCOMPARE(child<QStatusBar>(form.get(), "StatusBarMD5")->currentMessage(), m_fixture->text("FormHash", "StrWaitCompute"));
}

void tst_FormHash::comparesPastedDigest()
{
    std::unique_ptr<TFormHash> form(openFor(writeFile(QStringLiteral("cmp"), "123456789")));
    auto *compare = child<QLineEdit>(form.get(), "EditComparer");
    auto *verdict = child<QLabel>(form.get(), "LabelVerdict");
    // Lower-case input matches the upper-case digest shown, and the verdict names the matching
    // algorithm through %1. No button is pressed, because the verdict follows each text change.
    compare->setText(QStringLiteral("25f9e794323b453885f5181f1b624d0b"));
    QCOMPARE(verdict->text(), m_fixture->text("FormHash", "StrEmpreinteIdentique").arg(QStringLiteral("MD5")));
    // Changing only the last digit gives the different-digest verdict.
    compare->setText(QStringLiteral("25f9e794323b453885f5181f1b624d0c"));
    QCOMPARE(verdict->text(), m_fixture->text("FormHash", "StrEmpreinteDifferente"));
}

RV_TEST_MAIN(tst_FormHash)
#include "tst_formhash.moc"

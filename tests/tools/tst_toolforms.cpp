/*
 * Drives the rename and date-time dialogs through child widgets found by object name, and checks
 * both the messages shown and the state on disk. A fresh WindowFixture and temporary folder are
 * made before each test and dropped after it. The tests read shown messages from the fixture's
 * messages list and set its answer field to reply to a question. selectionOf builds SelectionItems
 * marked as folder or not, entriesOf lists the folder, and mtimeOf reads a modification time
 * through the platform stat layer. itemLinesMessage is also tested directly for how it caps a long
 * item list with a counted last line in the current language.
 */
#include "FileStatus.h"
#include "FormDateHeure.h"
#include "FormRenommer.h"
#include "Formatting.h"
#include "ItemMessages.h"
#include "LanguageFile.h"
#include "TestEnv.h"
#include "ToolFiles.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>

namespace {

// Each item is marked as a folder by checking the disk at call time, so a name that does not exist
// is marked as not a folder.
SelectionList selectionOf(const QString &folder, const QStringList &names)
{
    SelectionList items;
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        items.append(SelectionItem(path, QFileInfo(path).isDir()));
    }
    return items;
}

// Sorting is case-sensitive, so "Photo3.jpg" comes before "b.GIF" and a name starting with "_"
// comes before lowercase names.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// The stat time is in nanoseconds; dividing by 1000000 gives the milliseconds that QDateTime
// expects.
QDateTime mtimeOf(const QString &path)
{
    rv::platform::NodeStat st;
    rv::platform::statPath(QFile::encodeName(path), st);
    return QDateTime::fromMSecsSinceEpoch(st.mtimeNs() / 1000000);
}

} // namespace

class tst_ToolForms : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void refusedPatternKeepsTheWindowOpen_data();
    void refusedPatternKeepsTheWindowOpen();
    void previewMarksTheClashAndTheRunKeepsBoth();
    void escapeThenLaunchArchivesButRenamesNothing();

    void datesAppliedAfterTheQuestion();
    void manyRefusalsMakeOneShortMessage();
    void restOfTheLinesCountedInTheLanguage_data();
    void restOfTheLinesCountedInTheLanguage();
    void answeringNoChangesNothing();
    void nowFillsThePickersOnly();

private:
    // Both are recreated in init and reset in cleanup, so each test starts with an empty message
    // list and an empty folder.
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ToolForms::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_dir = std::make_unique<QTemporaryDir>();
}

void tst_ToolForms::cleanup()
{
    m_fixture.reset();
    m_dir.reset();
}

// Each row names the field that must get the focus back and a part of the single message expected.
// "P$$" holds two $ and is refused like a pattern with none.
void tst_ToolForms::refusedPatternKeepsTheWindowOpen_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("faultyField");
    QTest::addColumn<QString>("message");
    const QString dollar = QStringLiteral("Le nouveau nom doit comporter le symbole $.");
    QTest::newRow("no $") << "Photo.jpg" << "1" << "EdtDestination" << dollar;
    QTest::newRow("two $") << "P$$" << "1" << "EdtDestination" << dollar;
    QTest::newRow("no number") << "P$" << "" << "EdtCompteur" << "Vous devez taper";
    QTest::newRow("number over 32 bits") << "P$" << "2147483648" << "EdtCompteur" << "2147483647";
}

void tst_ToolForms::refusedPatternKeepsTheWindowOpen()
{
    QFETCH(QString, pattern);
    QFETCH(QString, start);
    QFETCH(QString, faultyField);
    QFETCH(QString, message);
    makeFiles(m_dir->path(), {"a", "b"});
    TFormRenommer form(nullptr, selectionOf(m_dir->path(), {"a", "b"}), m_dir->path());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    child<QLineEdit>(&form, "EdtDestination")->setText(pattern);
    child<QLineEdit>(&form, "EdtCompteur")->setText(start);
    // Focus is first put on the other field, so the later focus check proves the dialog itself
    // moved focus to the faulty field.
    child<QLineEdit>(&form, faultyField == "EdtCompteur" ? "EdtDestination" : "EdtCompteur")->setFocus();
    QTest::mouseClick(child<QPushButton>(&form, "ButtonDoRename"), Qt::LeftButton);

    // Exactly one message is expected, the dialog stays shown and idle, and the folder is
    // unchanged.
    QCOMPARE(m_fixture->messages.size(), 1);
    QVERIFY2(m_fixture->messages.first().contains(message), qPrintable(m_fixture->messages.first()));
    QVERIFY(form.isVisible());
    QVERIFY(!form.isRunning());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&form, qPrintable(faultyField)));
    QCOMPARE(entriesOf(m_dir->path()), (QStringList{"a", "b"}));
}

void tst_ToolForms::previewMarksTheClashAndTheRunKeepsBoth()
{
    makeFiles(m_dir->path(), {"a.png", "b.GIF", "c.jpg", "Photo2.gif"});
    TFormRenommer form(nullptr, selectionOf(m_dir->path(), {"a.png", "b.GIF", "c.jpg"}), m_dir->path());
    form.show();
    QSignalSpy previews(&form, &TFormRenommer::previewUpdated);
    QTest::keyClicks(child<QLineEdit>(&form, "EdtDestination"), "Photo$.*");
    // Typing "1x" leaves "1", because the counter field refuses the letter.
    QTest::keyClicks(child<QLineEdit>(&form, "EdtCompteur"), "1x");   // the letter is refused
    QCOMPARE(child<QLineEdit>(&form, "EdtCompteur")->text(), QStringLiteral("1"));
    // The table is read only after previewUpdated is emitted; wait() fails the test if the signal
    // does not arrive within its default timeout.
    QVERIFY(previews.wait());

    // The columns are old name, new name and problem text. Only row 1 clashes, because Photo2.gif
    // already exists.
    const auto *table = child<QTableWidget>(&form, "TableApercu");
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("b.GIF"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Photo2.gif"));
    QVERIFY(!table->item(1, 2)->text().isEmpty());
    QVERIFY(table->item(0, 2)->text().isEmpty());
    QVERIFY(table->item(2, 2)->text().isEmpty());

    // Launching despite the clash closes and accepts the dialog. One message names b.GIF, which
    // keeps its name, while the existing Photo2.gif keeps its own content.
    QTest::mouseClick(child<QPushButton>(&form, "ButtonDoRename"), Qt::LeftButton);
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(m_fixture->messages.size(), 1);
    QVERIFY(m_fixture->messages.first().contains(QStringLiteral("b.GIF")));
    QCOMPARE(entriesOf(m_dir->path()), (QStringList{"Photo1.png", "Photo2.gif", "Photo3.jpg", "b.GIF"}));
    QFile kept(m_dir->filePath("Photo2.gif"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("Photo2.gif"));
}

void tst_ToolForms::escapeThenLaunchArchivesButRenamesNothing()
{
    makeFiles(m_dir->path(), {"a", "b"});
    TFormRenommer form(nullptr, selectionOf(m_dir->path(), {"a", "b"}), m_dir->path());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    child<QLineEdit>(&form, "EdtDestination")->setText("P$");
    child<QLineEdit>(&form, "EdtCompteur")->setText("1");
    child<QCheckBox>(&form, "CheckBoxZIP")->setChecked(true);
    // Escape must leave the dialog open. The test then expects the launched run to write the
    // archive, which sorts first, but rename neither item and show no message.
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QTest::mouseClick(child<QPushButton>(&form, "ButtonDoRename"), Qt::LeftButton);
    QTRY_VERIFY(!form.isVisible());
    QVERIFY(m_fixture->messages.isEmpty());
    const QStringList entries = entriesOf(m_dir->path());
    QCOMPARE(entries.size(), 3);
    QVERIFY(entries.contains("a") && entries.contains("b"));
    QVERIFY(entries.first().startsWith("_Ravendole-Renommer_originaux_-"));
}

void tst_ToolForms::datesAppliedAfterTheQuestion()
{
    makeFiles(m_dir->path(), {"file.txt", "gone.txt"});
    QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    TFormDateHeure form(nullptr, selectionOf(m_dir->path(), {"file.txt", "gone.txt", "folder"}));
    form.show();
    // gone.txt is removed after the dialog has opened, so it is found missing only when the change
    // is applied.
    QVERIFY(QFile::remove(m_dir->filePath("gone.txt")));
    const QDateTime when(QDate(2026, 12, 14), QTime(14, 5, 9));
    child<QDateEdit>(&form, "EditDate")->setDate(when.date());
    child<QTimeEdit>(&form, "EditHeure")->setTime(when.time());
    QTest::mouseClick(child<QPushButton>(&form, "BitBtnOk"), Qt::LeftButton);

    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The first message is the question, built from the long local date and the time written with
    // an "h" separator. The second reports the missing item by its full path.
    QCOMPARE(m_fixture->messages.size(), 2);
    QCOMPARE(m_fixture->messages.at(0), m_fixture->text("FormDateHeure", "StrOkPourAppliquer")
                                            + QLatin1Char(' ')
                                            + AppFormatSettings().locale.toString(when.date(), QStringLiteral("dddd d MMMM yyyy"))
                                            + QStringLiteral(", 14h05:09 ")
                                            + m_fixture->text("FormDateHeure", "StrALaSelection"));
    QCOMPARE(m_fixture->messages.at(1), m_fixture->text("FormDateHeure", "StrObjet") + m_dir->filePath("gone.txt")
                                            + m_fixture->text("FormDateHeure", "StrIntrouvable"));
    // The test expects the file to end one second before the chosen moment and the folder to get
    // the moment exactly.
    QCOMPARE(mtimeOf(m_dir->filePath("file.txt")), when.addSecs(-1));
    QCOMPARE(mtimeOf(m_dir->filePath("folder")), when);
}

void tst_ToolForms::manyRefusalsMakeOneShortMessage()
{
    QStringList names;
    // Zero padding keeps any name from being a prefix of another, so contains("gone14") can match
    // only one item.
    for (int i = 0; i < 20; ++i)
        names.append(QStringLiteral("gone%1").arg(i, 2, 10, QLatin1Char('0')));
    TFormDateHeure form(nullptr, selectionOf(m_dir->path(), names));
    form.show();
    QTest::mouseClick(child<QPushButton>(&form, "BitBtnOk"), Qt::LeftButton);
    QCOMPARE(m_fixture->messages.size(), 2);
    const QStringList lines = m_fixture->messages.at(1).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 16);
    QVERIFY(lines.at(14).contains(QStringLiteral("gone14")));
    QCOMPARE(lines.at(15), QStringLiteral("… et 5 autres éléments"));
}

void tst_ToolForms::restOfTheLinesCountedInTheLanguage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("last");
    // 16 input lines leave 1 over the 15 shown, giving the singular text; 17 leave 2, giving the
    // plural. Without a language file, the French text is used.
    QTest::newRow("French, one more") << "French.ini" << 16 << "… et 1 autre élément";
    QTest::newRow("French, two more") << "French.ini" << 17 << "… et 2 autres éléments";
    QTest::newRow("English, one more") << "English.ini" << 16 << "… and 1 other item";
    QTest::newRow("English, two more") << "English.ini" << 17 << "… and 2 other items";
    QTest::newRow("no language file") << "" << 16 << "… et 1 autre élément";
}

void tst_ToolForms::restOfTheLinesCountedInTheLanguage()
{
    QFETCH(QString, file);
    QFETCH(int, lines);
    QFETCH(QString, last);
    LanguageFile language;
    QVERIFY(file.isEmpty() || language.load(QStringLiteral(RV_LANG_DIR "/") + file));
    const QLocale before = AppFormatSettings().locale;
    setAppLocale(QLocale(file == QLatin1String("English.ini") ? QLocale::English : QLocale::French));
    // The language and locale are global, so both are restored before the checks; a failing
    // QCOMPARE returns at once and would otherwise leave them changed for later tests.
    setAppLanguageFile(file.isEmpty() ? nullptr : &language);
    QStringList items;
    for (int i = 0; i < lines; ++i)
        items << QStringLiteral("line %1").arg(i);
    const QStringList shown = itemLinesMessage(items).split(QLatin1Char('\n'));
    setAppLanguageFile(nullptr);
    setAppLocale(before);
    QCOMPARE(shown.size(), 16);
    QCOMPARE(shown.last(), last);
}

void tst_ToolForms::answeringNoChangesNothing()
{
    makeFiles(m_dir->path(), {"file.txt"});
    const QDateTime before = mtimeOf(m_dir->filePath("file.txt"));
    // Answering no to the question must close the dialog after that one message and leave the
    // modification time as it was.
    m_fixture->answer = false;
    TFormDateHeure form(nullptr, selectionOf(m_dir->path(), {"file.txt"}));
    form.show();
    child<QDateEdit>(&form, "EditDate")->setDate(QDate(2001, 1, 1));
    QTest::mouseClick(child<QPushButton>(&form, "BitBtnOk"), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(m_fixture->messages.size(), 1);
    QCOMPARE(mtimeOf(m_dir->filePath("file.txt")), before);
}

void tst_ToolForms::nowFillsThePickersOnly()
{
    makeFiles(m_dir->path(), {"file.txt"});
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    QFile file(m_dir->filePath("file.txt"));
    // The file must be open for setFileTime to apply; this sets an old time the dialog should show
    // when it opens.
    QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();
    TFormDateHeure form(nullptr, selectionOf(m_dir->path(), {"file.txt"}));
    form.show();
    QCOMPARE(form.chosenMoment(), old);
    // Now only fills the pickers with the current moment, within 60 seconds. The dialog stays open
    // and the file's time is unchanged.
    QTest::mouseClick(child<QPushButton>(&form, "BitBtnNow"), Qt::LeftButton);
    QVERIFY(qAbs(form.chosenMoment().secsTo(QDateTime::currentDateTime())) < 60);
    QVERIFY(form.isVisible());
    QCOMPARE(mtimeOf(m_dir->filePath("file.txt")), old);
}

RV_TEST_MAIN(tst_ToolForms)
#include "tst_toolforms.moc"

/*
 * Checks the reader of language files and the code that applies their texts. One sample, encoded
 * as UTF-8 with and without a byte-order mark, as UTF-16 in either byte order and as Windows-1252,
 * with three kinds of line end and a trailing Ctrl-Z, must always give the same three texts.
 * Data-driven rows fix the profile rules one case at a time. Other tests apply parsed texts to a
 * hand-built window, check that a missing file leaves design texts untouched, and check how a
 * language number and an executable folder pick a file path.
 */
#include "FormLangue.h"
#include "LanguageFile.h"
#include "SettingsKey.h"
#include "TestEnv.h"

#include <QAction>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTabWidget>

class tst_LanguageFile : public QObject
{
    Q_OBJECT
private slots:
    void encodingsGiveTheSameTexts_data();
    void encodingsGiveTheSameTexts();
    void profileRules_data();
    void profileRules();
    void missingFile();
    void applyToWindow();
    void languageNumberChoosesTheFile();
    void installedLanguageFiles_data();
    void installedLanguageFiles();
};

namespace {

// CRLF lines with a comment, a value with accents, one padded with spaces to test trimming, and a
// euro sign, which Windows-1252 writes as byte 0x80 and Latin-1 cannot write at all.
const QString kSample = QStringLiteral(
    "; commentaire\r\n"
    "[FenetrePrincipale]\r\n"
    "Mainform.ActionCouper.Caption=Couper (été)\r\n"
    "StrObjets= objets \r\n"
    "StrEuro=Prix en €\r\n");

// Returns 'text' as bytes in the encoding named by 'how', with the standard byte-order mark in
// front for the "-bom" forms; any name not matched falls through to Windows-1252, which is how the
// "cp1252" rows reach that branch.
QByteArray encoded(const QString &text, const QString &how)
{
    if (how == QLatin1String("utf8"))
        return text.toUtf8();
    if (how == QLatin1String("utf8-bom"))
        return "\xEF\xBB\xBF" + text.toUtf8();
    if (how == QLatin1String("utf16le-bom")) {
        QStringEncoder enc(QStringEncoder::Utf16LE);
        return "\xFF\xFE" + QByteArray(enc.encode(text));
    }
    if (how == QLatin1String("utf16be-bom")) {
        QStringEncoder enc(QStringEncoder::Utf16BE);
        return "\xFE\xFF" + QByteArray(enc.encode(text));
    }
    // Windows-1252: Latin-1 plus the euro sign at 0x80.
    QByteArray bytes = text.toLatin1();
    // toLatin1 writes '?' for each character outside Latin-1, so the euro sign arrives here as '?'
    // and is moved to 0x80; the sample holds no literal '?', so no other character changes.
    bytes.replace('?', '\x80');
    return bytes;
}

} // namespace

void tst_LanguageFile::encodingsGiveTheSameTexts_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("sample");
    for (const char *how : {"utf8", "utf8-bom", "utf16le-bom", "utf16be-bom", "cp1252"})
        QTest::newRow(how) << QString::fromLatin1(how) << kSample;
    // Line ends as other editors write them, and the end-of-file mark of DOS editors.
    QString crOnly = kSample;
    // The same sample with CR-only and LF-only line ends, so the reader must split lines on any of
    // the three conventions.
    crOnly.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    QString lfOnly = kSample;
    lfOnly.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QTest::newRow("CR only, cp1252") << "cp1252" << crOnly;
    QTest::newRow("CR only, utf16le-bom") << "utf16le-bom" << crOnly;
    QTest::newRow("LF only, utf8") << "utf8" << lfOnly;
    // chopped(2) drops the final CRLF, so Ctrl-Z follows "Prix en €" directly and must not end up
    // inside that value.
    QTest::newRow("Ctrl-Z after the last value") << "utf8" << QString(kSample.chopped(2) + QChar(0x1A));
    QTest::newRow("Ctrl-Z after the last break") << "cp1252" << QString(kSample + QChar(0x1A));
}

void tst_LanguageFile::encodingsGiveTheSameTexts()
{
    QFETCH(QString, how);
    QFETCH(QString, sample);
    LanguageFile file;
    file.parse(encoded(sample, how));
    QCOMPARE(file.text("FenetrePrincipale", "Mainform.ActionCouper.Caption"), QStringLiteral("Couper (été)"));
    // Section and key are looked up without regard to case, and the value " objets " comes back
    // with its spaces trimmed.
    QCOMPARE(file.text("fenetreprincipale", "STROBJETS"), QStringLiteral("objets"));
    QCOMPARE(file.text("FenetrePrincipale", "StrEuro"), QStringLiteral("Prix en €"));
}

void tst_LanguageFile::profileRules_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty value") << "[S]\nK=\n" << "K" << "";
    QTest::newRow("missing key") << "[S]\nA=1\n" << "K" << "";
    // K and k name the same key, so the second line is ignored rather than replacing the first.
    QTest::newRow("first key wins") << "[S]\nK=first\nk=second\n" << "K" << "first";
    QTest::newRow("first section wins") << "[S]\nK=first\n[s]\nK=second\n" << "K" << "first";
    // A repeated section header does not reopen the section: keys under the second [S] cannot be
    // read.
    QTest::newRow("second section adds nothing") << "[S]\nA=1\n[S]\nK=late\n" << "K" << "";
    // Matching quotes around a value are removed and the spaces inside them kept, unlike the
    // trimming of a bare value; a single unmatched quote stays, as the next rows show.
    QTest::newRow("quotes dropped") << "[S]\nK=\"  padded  \"\n" << "K" << "  padded  ";
    QTest::newRow("single quotes dropped") << "[S]\nK='x'\n" << "K" << "x";
    QTest::newRow("lone quote kept") << "[S]\nK=\"x\n" << "K" << "\"x";
    QTest::newRow("equals in value") << "[S]\nK=a=b\n" << "K" << "a=b";
    QTest::newRow("spaces round key") << "[S]\n  K  =  v  \n" << "K" << "v";
    // A key above every header belongs to no section, so it cannot be read under [S].
    QTest::newRow("key before any section") << "K=v\n[S]\n" << "K" << "";
    QTest::newRow("comment") << "[S]\n;K=v\n" << "K" << "";
    QTest::newRow("no final newline") << "[S]\nK=v" << "K" << "v";
    QTest::newRow("percent kept") << "[S]\nK=%s de %d\n" << "K" << "%s de %d";
}

void tst_LanguageFile::profileRules()
{
    QFETCH(QString, content);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    LanguageFile file;
    file.parse(content.toUtf8());
    QCOMPARE(file.text("S", key), expected);
}

void tst_LanguageFile::missingFile()
{
    LanguageFile file;
    // load reports a missing file with false and leaves the object with no texts; applyWindowTexts
    // given a null file must then leave the button's design text as it is.
    QVERIFY(!file.load(QStringLiteral("/nonexistent/French.ini")));
    QVERIFY(file.text("FenetrePrincipale", "StrObjets").isEmpty());
    QPushButton button(QStringLiteral("Couper"));
    button.setObjectName("ActionCouper");
    applyWindowTexts(nullptr, &button, "Mainform", "FenetrePrincipale");
    QCOMPARE(button.text(), QStringLiteral("Couper"));
}

void tst_LanguageFile::applyToWindow()
{
    QMainWindow window;
    window.setObjectName("Mainform");
    auto *bar = new QMenuBar(&window);
    bar->setObjectName("MenuPrincipal");
    window.setMenuBar(bar);
    QMenu *fileMenu = bar->addMenu(QStringLiteral("&Fichier"));
    fileMenu->setObjectName("Fichier1");
    QAction *quit = fileMenu->addAction(QStringLiteral("Quitter"));
    quit->setObjectName("Quitter1");
    auto *cut = new QAction(QStringLiteral("Couper"), &window);
    cut->setObjectName("ActionCouper");
    // The tab page is found by its object name, and its Caption key sets the tab's text in the
    // QTabWidget that holds it.
    auto *tabs = new QTabWidget(&window);
    auto *page = new QWidget;
    page->setObjectName("TabSheetObjets");
    tabs->addTab(page, QStringLiteral("Dossiers et fichiers"));
    window.setCentralWidget(tabs);
    auto *group = new QGroupBox(&window);
    group->setObjectName("RadioGroupLang");
    auto *r1 = new QRadioButton("Français", group);
    auto *r2 = new QRadioButton("Anglais", group);

    LanguageFile file;
    file.parse("[FenetrePrincipale]\n"
               "Mainform.Caption=Explorer\n"
               "Mainform.MenuPrincipal.Fichier1.Caption=&File\n"
               "Mainform.MenuPrincipal.Quitter1.Caption=Quit\n"
               "Mainform.ActionCouper.Caption=\n"
               "Mainform.ActionCouper.Hint=Cut the selection\n"
               "Mainform.TabSheetObjets.Caption=Folders and files\n"
               "Mainform.RadioGroupLang.Item2=English\n");
    // Keys take the form "Window.Control.Property"; a menu bar entry adds the bar's name, as in
    // "Mainform.MenuPrincipal.Fichier1.Caption", and "Mainform.Caption" sets the window title.
    applyWindowTexts(&file, &window, "Mainform", "FenetrePrincipale");
    QCOMPARE(window.windowTitle(), QStringLiteral("Explorer"));
    QCOMPARE(fileMenu->title(), QStringLiteral("&File"));
    QCOMPARE(quit->text(), QStringLiteral("Quit"));
    QCOMPARE(cut->text(), QStringLiteral("Couper"));   // an empty value keeps the design text
    // A Hint key sets the tooltip and is applied even when the Caption of the same control is
    // empty.
    QCOMPARE(cut->toolTip(), QStringLiteral("Cut the selection"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Folders and files"));
    // Item numbers count the group's radio buttons from 1: only Item2 is given, so the first
    // button keeps its French text.
    QCOMPARE(r1->text(), QStringLiteral("Français"));
    QCOMPARE(r2->text(), QStringLiteral("English"));
}

void tst_LanguageFile::languageNumberChoosesTheFile()
{
    {
        SettingsKey key(SettingsKey::Access::ReadWrite);
        QVERIFY(key.openKey("Preferences", true));
        key.writeInteger("FnumLangue", 5);
    }
    // A stored number, even an unknown one, is taken as it is: no chooser, and no file.
    QCOMPARE(chooseLanguageNumber(nullptr), 5);
    // Number 0 maps to French.ini and 1 to English.ini; 5 has no file, so the path is empty
    // instead of a guess.
    QVERIFY(languageFilePath(5).isEmpty());
    QVERIFY(languageFilePath(0).endsWith("/French.ini"));
    QVERIFY(languageFilePath(1).endsWith("/English.ini"));
}

void tst_LanguageFile::installedLanguageFiles_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("build tree") << true << false << "bin/English.ini";
    QTest::newRow("installed") << false << true << "share/ravendole/English.ini";
    QTest::newRow("beside wins") << true << true << "bin/English.ini";
    // With neither file present, the path beside the executable is still returned.
    QTest::newRow("neither") << false << false << "bin/English.ini";
}

// PREFIX/bin/ravendole with its language files in PREFIX/share/ravendole/, or a build tree
// with them beside the executable.
void tst_LanguageFile::installedLanguageFiles()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath("bin") && QDir(prefix.path()).mkpath("share/ravendole"));
    const auto touch = [&](const QString &relative) {
        QFile f(prefix.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    if (beside)
        touch("bin/English.ini");
    if (installed)
        touch("share/ravendole/English.ini");
    QCOMPARE(languageFilePath(1, prefix.filePath("bin")), prefix.filePath(expected));
    // The executable folder must give the same answer with or without a trailing slash.
    QCOMPARE(languageFilePath(1, prefix.filePath("bin") + '/'), prefix.filePath(expected));
    // Number 2 has no file name at all, so the result stays empty even though language files
    // exist.
    QVERIFY(languageFilePath(2, prefix.filePath("bin")).isEmpty());
}

RV_TEST_MAIN(tst_LanguageFile)
#include "tst_languagefile.moc"

#include "Formatting.h"
#include "LanguageFile.h"
#include "SettingsKey.h"
#include "ShredCommands.h"
#include "ShredTestUtil.h"
#include "TestEnv.h"
#include "Volumes.h"

#include <QProcess>

#include <fcntl.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QtTest>

using namespace shredtest;

// The commands with their message boxes replaced by recorders: what the user is asked, what
// happens on each answer, and what the main window gets back.
class tst_ShredCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void question_data();
    void question();
    void answers_data();
    void answers();
    void descendingOrder();
    void startupGuard();
    void failuresAreListed();
    void wipeRefusals_data();
    void wipeRefusals();
    void wipeConfirmationNamesItsMethod();
    void namesThatShowAlikeAreShreddedByTheirBytes();

private:
    ShredCommandHost host(const QStringList &paths);
    void setMethod(int index);
    void setLanguage(const QByteArray &extra = {});

    LanguageFile m_language;
    QStringList m_asked;
    QStringList m_told;
    bool m_answer = true;
    QStringList m_events;
    QTemporaryDir m_dir;
};

void tst_ShredCommands::initTestCase()
{
    shredDialogs().askYesNo = [this](QWidget *, const QString &text) {
        m_asked << text;
        return m_answer;
    };
    shredDialogs().warn = [this](QWidget *, const QString &text) { m_told << text; };
    shredDialogs().inform = [this](QWidget *, const QString &text, bool) { m_told << text; };
}

void tst_ShredCommands::setLanguage(const QByteArray &extra)
{
    m_language.parse("[FenetrePrincipale]\n"
                     "StrBroyerFichier=Broyer \"\n"
                     "StrBroyerSelection=Broyer la sélection ?\n"
                     "StrTailleDossier=Taille du dossier\n"
                     "StrEffacerLespaceLib=Effacer l'espace libre\n"
                     "StrAucunePartitionSel=Aucune partition sélectionnée\n"
                     "StrATTENTION=ATTENTION\n"
                     "StrProcedureDangereuse=Procédure dangereuse\n"
                     "StrShredPart1=Effacer l'espace libre de\n"
                     "StrShredPart2=Continuer ?\n"
                     "StrModuleIntrouvable2=Module introuvable\n"
                     "StrReinstallation=Réinstallez\n"
                     + extra);
    setAppLanguageFile(&m_language);
}

void tst_ShredCommands::init()
{
    setLanguage();
    setMethod(1);
    m_asked.clear();
    m_told.clear();
    m_events.clear();
    m_answer = true;
}

void tst_ShredCommands::setMethod(int index)
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    QVERIFY(key.openKey("Preferences", true));
    key.writeInteger("ComboShredderMethod.ItemIndex", index);
}

ShredCommandHost tst_ShredCommands::host(const QStringList &paths)
{
    ShredCommandHost h;
    h.frame = QRect(100, 100, 900, 600);
    for (const QString &p : paths)
        h.selection.append({p, QFileInfo(p).isDir()});
    h.setListBusy = [this](bool busy) { m_events << (busy ? "busy" : "idle"); };
    h.suspendList = [this](bool off) { m_events << (off ? "frozen" : "thawed"); };
    h.resetStatusPanes = [this](const QString &text) { m_events << "panes:" + text; };
    h.quit = [this] { m_events << "quit"; };
    return h;
}

void tst_ShredCommands::question_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("asked");
    QTest::newRow("one file") << QStringList{"report"} << 1
                              << "Broyer \" report\" ?\nPseudorandom data  (1 passe)";
    QTest::newRow("several, Gutmann") << QStringList{"a", "b"} << 5
                                      << "Broyer la sélection ?\nGutmann (35 passes)";
    QTest::newRow("out-of-range method") << QStringList{"a", "b"} << 9
                                         << "Broyer la sélection ?\n";
}

void tst_ShredCommands::question()
{
    QFETCH(QStringList, names);
    QFETCH(int, method);
    QFETCH(QString, asked);
    setMethod(method);
    m_answer = false;
    QStringList paths;
    for (const QString &n : names)
        paths << m_dir.filePath(n);
    ActionShredderExecute(host(paths));
    QCOMPARE(m_asked, QStringList{asked});
}

void tst_ShredCommands::answers_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QByteArray>("selectionText");
    QTest::addColumn<bool>("shredded");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("yes") << true << QByteArray() << true
                         << QStringList{"busy", "frozen", "thawed", "idle", "panes:Taille du dossier"};
    QTest::newRow("no") << false << QByteArray() << false
                        << QStringList{"panes:Taille du dossier"};
    QTest::newRow("no text, no question") << true << QByteArray("StrBroyerSelection=\n") << false
                                          << QStringList{"panes:Taille du dossier"};
}

void tst_ShredCommands::answers()
{
    QFETCH(bool, answer);
    QFETCH(QByteArray, selectionText);
    QFETCH(bool, shredded);
    QFETCH(QStringList, events);
    if (!selectionText.isEmpty()) {
        // The first occurrence of a key wins: put the empty text in a file of its own.
        m_language.parse("[FenetrePrincipale]\n" + selectionText
                         + "StrTailleDossier=Taille du dossier\n");
    }
    m_answer = answer;
    QTemporaryDir dir;
    makeTree(dir.path(), {"f1:10", "d/f2:10"});
    ActionShredderExecute(host({dir.filePath("f1"), dir.filePath("d")}));
    QCOMPARE(QFile::exists(dir.filePath("f1")), !shredded);
    QCOMPARE(QFile::exists(dir.filePath("d/f2")), !shredded);
    QCOMPARE(m_events, events);
    QVERIFY(m_told.isEmpty());
}

void tst_ShredCommands::descendingOrder()
{
    QCOMPARE(ShredOrder({"/x/b.txt", "/x/a.txt"}), (QStringList{"/x/b.txt", "/x/a.txt"}));
    QCOMPARE(ShredOrder({"/x/a.txt", "/x/B.txt", "/x/c"}), (QStringList{"/x/c", "/x/B.txt", "/x/a.txt"}));
    QCOMPARE(ShredOrder({"/x/dir", "/x/dir-file", "/x/Alpha"}),
             (QStringList{"/x/dir-file", "/x/dir", "/x/Alpha"}));
}

void tst_ShredCommands::startupGuard()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"f:1"});
    ShredCommandHost h = host({dir.filePath("f")});
    h.startupDone = false;
    ActionShredderExecute(h);
    QCOMPARE(m_told, QStringList{"Module introuvable\nRéinstallez"});
    QCOMPARE(m_events, (QStringList{"quit", "panes:Taille du dossier"}));
    QVERIFY(QFile::exists(dir.filePath("f")));
}

void tst_ShredCommands::failuresAreListed()
{
    if (!isRoot())
        QSKIP("needs root for an immutable file (chattr +i)");
    QTemporaryDir dir;
    makeTree(dir.path(), {"locked:5", "other:5"});
    if (QProcess::execute("chattr", {"+i", dir.filePath("locked")}) != 0)
        QSKIP("the filesystem has no immutable attribute");
    ActionShredderExecute(host({dir.filePath("locked"), dir.filePath("other")}));
    QProcess::execute("chattr", {"-i", dir.filePath("locked")});
    QVERIFY(!QFile::exists(dir.filePath("other")));   // the rest is shredded all the same
    QCOMPARE(m_told.size(), 1);
    QVERIFY(m_told.first().startsWith("Ces éléments n'ont pas pu être écrasés ou supprimés :"));
    QVERIFY(m_told.first().contains(dir.filePath("locked")));
}

void tst_ShredCommands::wipeRefusals_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<QString>("path");
    QTest::newRow("two nodes") << 2 << "/";
    QTest::newRow("none") << 0 << "";
    QTest::newRow("a node without a path") << 1 << "";
}

void tst_ShredCommands::wipeRefusals()
{
    QFETCH(int, nodes);
    QFETCH(QString, path);
    ShredCommandHost h = host({});
    h.treeSelectionCount = nodes;
    h.treeSelectedPath = path;
    ActionDiskPurgeExecute(h);
    QCOMPARE(m_told, QStringList{"Effacer l'espace libre\n\nAucune partition sélectionnée"});
    QVERIFY(m_asked.isEmpty());
}

void tst_ShredCommands::wipeConfirmationNamesItsMethod()
{
    setMethod(0);   // the user's shred method does not change what the wipe uses
    m_answer = false;
    ShredCommandHost h = host({});
    h.treeSelectionCount = 1;
    h.treeSelectedPath = m_dir.path();
    ActionDiskPurgeExecute(h);
    QCOMPARE(m_told, QStringList{"ATTENTION\n\nProcédure dangereuse"});
    const QString volume = rv::platform::volumeOf(m_dir.path()).mountPoint;
    QCOMPARE(m_asked, QStringList{"Effacer l'espace libre de " + volume
                                  + " ?\nUS DoD 5220.22-M (E) (3 passes)\nContinuer ?"});
}

void tst_ShredCommands::namesThatShowAlikeAreShreddedByTheirBytes()
{
    // Two names that are not UTF-8 both show as "caf\uFFFD": each must go by its own bytes.
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QList<ShredSelectionItem> items;
    for (const char *name : {"/caf\xe9", "/caf\xe8"}) {
        const QByteArray path = root + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "secret", 6), ssize_t(6));
        ::close(fd);
        items.append({QFile::decodeName(path), false, path});
    }
    QCOMPARE(items[0].path, items[1].path);
    const QList<ShredFailure> failures = ShredSelection(0, 0, items, 0, nullptr);
    QVERIFY(failures.isEmpty());
    for (const ShredSelectionItem &item : items)
        QVERIFY(::access(item.nativePath.constData(), F_OK) != 0);
    QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

RV_TEST_MAIN(tst_ShredCommands)
#include "tst_shredcommands.moc"

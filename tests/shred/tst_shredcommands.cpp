/*
 * Tests the shred and free-space wipe commands with the message boxes in shredDialogs() replaced
 * by recorders, and the main-window hooks of ShredCommandHost replaced by lambdas that append to
 * m_events. Questions are stored in m_asked, and warnings and notices in m_told. m_answer decides
 * the yes/no reply. The settings key and language file are global, so init restores the French
 * texts, shred method 1 and every recorder before each test. Commands return before the work ends,
 * so shred() waits for the ended hook. Other tests call the pure helpers directly: ShredOrder, the
 * captions, the end messages and the worker.
 */
#include "Formatting.h"
#include "LanguageFile.h"
#include "RVProgressDialog.h"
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

namespace {
// Looks for a visible progress dialog among the top-level windows. A visible one means the shred
// has run long enough to show its progress.
bool progressWindowShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) {
        return qobject_cast<const TRVProgressDialog *>(w) && w->isVisible();
    });
}
} // namespace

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
    void progressCaption_data();
    void progressCaption();
    void answers_data();
    void answers();
    void descendingOrder();
    void startupGuard();
    void failuresAreListed();
    void wipeRefusals_data();
    void wipeRefusals();
    void wipeConfirmationNamesItsMethod();
    void namesThatShowAlikeAreShreddedByTheirBytes();
    void endMessage_data();
    void endMessage();
    void cancelledSelectionIsLeftUntouched();
    void wipeMessage_data();
    void wipeMessage();
    void commandReturnsBeforeTheWork();
    void stopForQuitEndsTheWorkerQuietly();

private:
    ShredCommandHost host(const QStringList &paths);
    void setMethod(int index);
    void setLanguage(const QByteArray &extra = {});
    // Runs the command and waits until it has ended, end message included.
    void shred(const ShredCommandHost &h);

    // Its address goes to setAppLanguageFile, so it is kept as a member and lives as long as the
    // test object.
    LanguageFile m_language;
    QStringList m_asked;
    QStringList m_told;
    // The reply the recorded yes/no question returns. It is read at the moment of asking.
    bool m_answer = true;
    QStringList m_events;
    bool m_ended = false;
    // A shared folder for paths that never need to exist, such as the names in question(), where
    // the answer is no.
    QTemporaryDir m_dir;
};

void tst_ShredCommands::initTestCase()
{
    // Installed once for the whole run. The lambdas capture this, so each test's fields receive
    // the records.
    shredDialogs().askYesNo = [this](QWidget *, const QString &text) {
        m_asked << text;
        return m_answer;
    };
    shredDialogs().warn = [this](QWidget *, const QString &text) { m_told << text; };
    shredDialogs().inform = [this](QWidget *, const QString &text, bool) { m_told << text; };
}

void tst_ShredCommands::setLanguage(const QByteArray &extra)
{
    // The file name sits between StrBroyerFichier and StrBroyerFichier2, which gives "Broyer
    // \"report\" ?". extra is appended to the same text, so it can add keys but, since the first
    // occurrence wins, it cannot override these.
    m_language.parse("[FenetrePrincipale]\n"
                     "StrBroyerFichier=Broyer \"\n"
                     "StrBroyerFichier2=\" ?\n"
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
    m_ended = false;
    m_answer = true;
}

void tst_ShredCommands::shred(const ShredCommandHost &h)
{
    ActionShredderExecute(h);
    // Fails the test if the ended hook has not run within 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(m_ended, 20000);
}

void tst_ShredCommands::setMethod(int index)
{
    // Writes the preference the commands read to pick the shred method.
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
    h.ended = [this] { m_ended = true; };
    return h;
}

void tst_ShredCommands::question_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("asked");
    // One name is quoted in the question and several names get the selection text. The second line
    // names the method with its pass count, and out-of-range index 9 leaves that line empty.
    QTest::newRow("one file") << QStringList{"report"} << 1
                              << "Broyer \"report\" ?\nDonnées pseudo-aléatoires (1 passe)";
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
    // Answering no means nothing is shredded, so the paths need not exist.
    m_answer = false;
    QStringList paths;
    for (const QString &n : names)
        paths << m_dir.filePath(n);
    shred(host(paths));
    QCOMPARE(m_asked, QStringList{asked});
}

// The progress title is worded by the window in the program's language, not by the engine.
void tst_ShredCommands::progressCaption_data()
{
    QTest::addColumn<QByteArray>("texts");
    QTest::addColumn<int>("pass");
    QTest::addColumn<QString>("caption");
    // A pass above 0 uses the pass text; pass 0 uses the wipe text. With no texts, the built-in
    // French wording and method name are used. The engine's own caption ("engine words") never
    // appears.
    const QByteArray english = "[Broyage]\nStrDestructionPasse=Shredding (%1, pass %2/%3) %4\n"
                               "StrMethodeDoDE=US DoD 5220.22-M (E)\nStrDestructionEspaceLibre=Wiping the free space of %1\n";
    QTest::newRow("English pass") << english << 2 << "Shredding (US DoD 5220.22-M (E), pass 2/3) /t/a";
    QTest::newRow("English wipe") << english << 0 << "Wiping the free space of /t/a";
    QTest::newRow("no texts") << QByteArray() << 1 << "Destruction (US DoD 5220.22-M (E), passe 1/3) /t/a";
}

void tst_ShredCommands::progressCaption()
{
    QFETCH(QByteArray, texts);
    QFETCH(int, pass);
    QFETCH(QString, caption);
    setLanguage(texts);
    ShredProgress progress;
    progress.caption = QStringLiteral("engine words");
    progress.pass = pass;
    progress.passes = 3;
    progress.target = QStringLiteral("/t/a");
    QCOMPARE(ShredProgressCaption(progress, smUSDOD_E), caption);
}

void tst_ShredCommands::answers_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QByteArray>("selectionText");
    QTest::addColumn<bool>("shredded");
    QTest::addColumn<QStringList>("events");
    // Yes gives the full sequence: the list goes busy and frozen, then thawed and idle, and last
    // the panes are reset. No, or an empty selection text, skips all of that except the pane
    // reset.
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
    shred(host({dir.filePath("f1"), dir.filePath("d")}));
    // The file inside folder d goes only when the whole folder is shredded.
    QCOMPARE(QFile::exists(dir.filePath("f1")), !shredded);
    QCOMPARE(QFile::exists(dir.filePath("d/f2")), !shredded);
    QCOMPARE(m_events, events);
    QVERIFY(m_told.isEmpty());
}

void tst_ShredCommands::descendingOrder()
{
    QCOMPARE(ShredOrder({"/x/b.txt", "/x/a.txt"}), (QStringList{"/x/b.txt", "/x/a.txt"}));
    // The order is descending and ignores case: "c" > "B.txt" > "a.txt".
    QCOMPARE(ShredOrder({"/x/a.txt", "/x/B.txt", "/x/c"}), (QStringList{"/x/c", "/x/B.txt", "/x/a.txt"}));
    // A name that extends another, as "dir-file" extends "dir", sorts before it.
    QCOMPARE(ShredOrder({"/x/dir", "/x/dir-file", "/x/Alpha"}),
             (QStringList{"/x/dir-file", "/x/dir", "/x/Alpha"}));
}

void tst_ShredCommands::startupGuard()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"f:1"});
    ShredCommandHost h = host({dir.filePath("f")});
    // Without a finished startup the command warns that the module is missing, calls quit, resets
    // the panes, and leaves the file in place.
    h.startupDone = false;
    shred(h);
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
    // chattr +i makes the file impossible to overwrite or delete, even for root.
    if (QProcess::execute("chattr", {"+i", dir.filePath("locked")}) != 0)
        QSKIP("the filesystem has no immutable attribute");
    shred(host({dir.filePath("locked"), dir.filePath("other")}));
    // Clears the attribute so the temporary folder can be removed.
    QProcess::execute("chattr", {"-i", dir.filePath("locked")});
    QVERIFY(!QFile::exists(dir.filePath("other")));   // the rest is shredded all the same
    QCOMPARE(m_told.size(), 1);
    QVERIFY(m_told.first().startsWith("Ces éléments n'ont pas pu être écrasés ou supprimés\u00a0:"));
    QVERIFY(m_told.first().contains(dir.filePath("locked") + " — écrasement impossible ("));
}

void tst_ShredCommands::wipeRefusals_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<QString>("path");
    // Anything other than exactly one selected node with a non-empty path is refused with the same
    // notice, and no question is asked.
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
    // The danger warning comes first. The question then names the volume's mount point and the
    // wipe method with its 3 passes.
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
    // Both files are created from raw bytes through POSIX calls.
    for (const char *name : {"/caf\xe9", "/caf\xe8"}) {
        const QByteArray path = root + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "secret", 6), ssize_t(6));
        ::close(fd);
        // The display path is decoded from the bytes, and the bytes themselves go in nativePath.
        items.append({QFile::decodeName(path), false, path});
    }
    // Equal display paths show that only nativePath tells the two items apart.
    QCOMPARE(items[0].path, items[1].path);
    ShredJob *job = ShredSelection(0, 0, items, 0, nullptr);
    QSignalSpy finished(job, &ShredJob::finished);
    job->start();
    QVERIFY(finished.wait(20000));
    const auto result = finished.at(0).at(0).value<ShredResult>();
    QVERIFY(result.failures.isEmpty());
    for (const ShredSelectionItem &item : items)
        QVERIFY(::access(item.nativePath.constData(), F_OK) != 0);
    // The folder must be empty, so neither file is left under some other name.
    QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void tst_ShredCommands::endMessage_data()
{
    QTest::addColumn<ShredResult>("result");
    QTest::addColumn<QString>("message");
    const QString cancelled = "Broyage abandonné par l'utilisateur.\n\n";
    ShredResult firstPass;
    // Stopped during pass 1 of 3 at 42 %, with the file deleted. The message warns that part of
    // its content was never overwritten.
    firstPass.stopped = {"/d/big", 1, 3, 42, true};
    firstPass.failures = {{"/d/t", ShredFailure::PartlyShredded, {}, {}},
                          {"/d/a", ShredFailure::Untouched, {}, {}}};
    QTest::newRow("stopped in the first pass")
        << firstPass
        << cancelled + "Écrasement de /d/big arrêté à la passe 1/3 (42\u00a0%).\n"
               "Le fichier a été supprimé\u00a0; une partie de son contenu n'a jamais été écrasée.\n\n"
               "Éléments laissés intacts\u00a0:\n"
               "/d/t — broyage interrompu\u00a0: le reste de son contenu est intact\n/d/a";
    ShredResult laterPass;
    // Stopped in pass 3 of 3: every earlier pass had covered the whole file, so the message says
    // that all of its content was overwritten at least once.
    laterPass.stopped = {"/d/big", 3, 3, 10, true};
    QTest::newRow("stopped after a whole pass")
        << laterPass
        << cancelled + "Écrasement de /d/big arrêté à la passe 3/3 (10\u00a0%).\n"
               "Le fichier a été supprimé\u00a0; tout son contenu avait été écrasé au moins une fois.";
    ShredResult failed;
    // Each failure kind has its own reason text. The error text goes in parentheses, and for
    // NotRemoved the fourth field is the name the file now has.
    failed.failures = {{"/d/f", ShredFailure::NotOverwritten, "Input/output error", {}},
                       {"/d/m", ShredFailure::MountRoot, {}, {}},
                       {"/d/g", ShredFailure::NotRemoved, "Permission denied", "/d/a"},
                       {"/d", ShredFailure::NotEmpty, {}, {}}};
    QTest::newRow("not shredded, with reasons")
        << failed
        << "Ces éléments n'ont pas pu être écrasés ou supprimés\u00a0:\n\n"
           "/d/f — écrasement impossible (Input/output error)\u00a0; le fichier est conservé sous son nom\n"
           "/d/m — un autre volume y est monté\u00a0: non broyé\n"
           "/d/g — suppression impossible (Permission denied)\u00a0; il se trouve maintenant sous /d/a\n"
           "/d — conservé\u00a0: il contient des éléments non broyés";
    // A default result, with nothing stopped and no failures, gives an empty message.
    QTest::newRow("all went well") << ShredResult() << QString();
}

void tst_ShredCommands::endMessage()
{
    QFETCH(ShredResult, result);
    QFETCH(QString, message);
    QCOMPARE(ShredEndMessage(result), message);
}

// Cancelled before the first byte of the first item: that item and every later one are left
// as they were, and listed so.
void tst_ShredCommands::cancelledSelectionIsLeftUntouched()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"c:5000", "b/inner:10", "a:10"});
    const QList<QByteArray> paths = {QFile::encodeName(dir.filePath("c")),
                                     QFile::encodeName(dir.filePath("b")),
                                     QFile::encodeName(dir.filePath("a"))};
    std::atomic<bool> cancel{false};
    // The cancel flag is shared with the worker, and the first progress signal sets it, so the
    // worker stops before writing anything.
    ShredWorker worker(ShredWorker::Kind::Shred, paths, smZero, cancel);
    QObject::connect(&worker, &ShredWorker::progress, [&cancel] { cancel = true; });
    ShredResult result;
    QObject::connect(&worker, &ShredWorker::finished, [&result](const ShredResult &r) { result = r; });
    // run() is called directly on this thread, so both connected lambdas run before it returns.
    worker.run();
    QVERIFY(result.stopped.isEmpty());
    QStringList untouched;
    for (const ShredFailure &f : std::as_const(result.failures)) {
        QCOMPARE(f.kind, ShredFailure::Untouched);
        untouched << f.path;
    }
    // Every item is reported as Untouched in the order it was given, and the contents stay as
    // makeTree wrote them.
    QCOMPARE(untouched, (QStringList{dir.filePath("c"), dir.filePath("b"), dir.filePath("a")}));
    QCOMPARE(readAll(dir.filePath("c")), QByteArray(5000, 'x'));
    QCOMPARE(readAll(dir.filePath("b/inner")), QByteArray(10, 'x'));
    QVERIFY(ShredEndMessage(result).endsWith("Éléments laissés intacts\u00a0:\n" + untouched.join('\n')));
}

void tst_ShredCommands::wipeMessage_data()
{
    QTest::addColumn<ShredResult>("result");
    QTest::addColumn<QString>("message");
    ShredResult busy;
    // A failed outcome puts the error heading before the failure's own text.
    busy.outcome = soFailed;
    busy.failures = {{"/mnt/usb", ShredFailure::WipeBusy, {}, {}}};
    QTest::newRow("another wipe runs")
        << busy << "Une erreur s'est produite pendant l'opération.\n\n"
                   "Un effacement de l'espace libre de /mnt/usb est déjà en cours.";
    ShredResult quota;
    quota.outcome = soFailed;
    quota.failures = {{"/home", ShredFailure::WipeWrite, "Disk quota exceeded", {}}};
    QTest::newRow("write error")
        << quota << "Une erreur s'est produite pendant l'opération.\n\n"
                    "Écriture impossible sur /home (Disk quota exceeded).";
    ShredResult reserved;
    // 5 << 20 bytes is 5 MiB. The text is built with FormatSize, so the row does not depend on how
    // sizes are formatted.
    reserved.reservedLeft = 5 << 20;
    QTest::newRow("reserved part not reached")
        << reserved << "L'opération s'est terminée avec succès.\n\n"
                       "L'espace réservé à l'administrateur (" + FormatSize(5 << 20)
                           + ") n'a pas pu être écrasé\u00a0: seul un administrateur peut l'atteindre.";
    QTest::newRow("done") << ShredResult() << "L'opération s'est terminée avec succès.";
}

void tst_ShredCommands::wipeMessage()
{
    QFETCH(ShredResult, result);
    QFETCH(QString, message);
    QCOMPARE(WipeEndMessage(result), message);
}

// The command hands the work to its worker and returns: what follows the shred (the list back
// to normal, the panes) runs later from the event loop, and a second command meanwhile is
// refused with a beep.
void tst_ShredCommands::commandReturnsBeforeTheWork()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"f:10"});
    ActionShredderExecute(host({dir.filePath("f")}));
    // The command has returned while the worker still runs, so only busy and frozen are recorded.
    QVERIFY(isShredRunning());
    QVERIFY(!m_ended);
    QCOMPARE(m_events, (QStringList{"busy", "frozen"}));
    bool secondEnded = false;
    ShredCommandHost second = host({dir.filePath("f")});
    second.ended = [&secondEnded] { secondEnded = true; };
    ActionShredderExecute(second);
    // The second command is refused at once: its ended hook runs and no second question is asked.
    QVERIFY(secondEnded);
    QCOMPARE(m_asked.size(), 1);
    QTRY_VERIFY(m_ended);
    QVERIFY(!isShredRunning());
    QCOMPARE(m_events, (QStringList{"busy", "frozen", "thawed", "idle", "panes:Taille du dossier"}));
    QVERIFY(!QFile::exists(dir.filePath("f")));
}

// A quit stops the shred: the worker ends at its next block, nothing is told, and the file it
// was writing is either gone or left whole, never left half-overwritten under some name.
void tst_ShredCommands::stopForQuitEndsTheWorkerQuietly()
{
    QTemporaryDir dir;
    // 32 MiB at 35 passes keeps the shred running long enough to be stopped mid-file.
    const QByteArray content(32 << 20, 'x');
    {
        QFile f(dir.filePath("big"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(content.size()));
    }
    setMethod(5);   // Gutmann: 35 passes, long enough to be stopped
    ActionShredderExecute(host({dir.filePath("big")}));
    // The progress window shows once the work has gone on for a while: stopped mid-file.
    QTRY_VERIFY_WITH_TIMEOUT(progressWindowShown(), 20000);
    bool stopped = false;
    stopShred([&stopped] { stopped = true; });
    // While work is running, stopShred does not call its callback at once; the callback runs once
    // the worker has ended.
    QVERIFY(!stopped);
    QTRY_VERIFY_WITH_TIMEOUT(stopped, 20000);
    QVERIFY(m_ended);   // the command's own end ran first
    QVERIFY(!isShredRunning());
    QVERIFY(m_told.isEmpty());
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Either the file is gone or it keeps its full original content.
    QVERIFY2(left.isEmpty() || left == QStringList{"big"}, qPrintable(left.join(", ")));
    if (!left.isEmpty())
        QVERIFY(readAll(dir.filePath("big")) == content);
    bool nothingRuns = false;
    stopShred([&nothingRuns] { nothingRuns = true; });
    // With nothing running, the callback is called at once.
    QVERIFY(nothingRuns);
}

RV_TEST_MAIN(tst_ShredCommands)
#include "tst_shredcommands.moc"

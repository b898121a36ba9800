// The file commands as the main window drives them: clipboard, paste with the originals
// archive, new folder and document, delete. Message boxes are replaced by recorders.
#include "CreateItems.h"
#include "FormTransfert.h"
#include "SettingsKey.h"
#include "ShellFileOperation.h"
#include "TestEnv.h"
#include "TransferCommands.h"
#include "TreeFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <zip.h>

using namespace fixture;

namespace {

// The progress window on screen, or null.
TFormTransfert *progressWindow()
{
    // Scans every top-level widget rather than asking a TTransferCommands for its form, so a
    // progress window shown by any queued job is found; a hidden form counts as absent, since a
    // finished transfer leaves its form hidden but still alive.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<TFormTransfert *>(widget); form && form->isVisible())
            return form;
    }
    // Null means no transfer form is on screen; wrapped in QTRY_VERIFY, this polls the event loop
    // until the worker has shown its window.
    return nullptr;
}

// Lists the names of every entry in the archive, sorted so that comparisons do not depend on the
// order the archiver wrote them; a folder keeps its trailing slash, as in "Dir/".
QStringList zipEntries(const QString &path)
{
    int error = 0;
    // An archive that cannot be opened yields the single name "<cannot open>", so a comparison
    // fails with a readable value instead of an empty list that might match an expected empty one.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {QStringLiteral("<cannot open>")};
    QStringList names;
    // Entries are visited by index from zero up to the count libzip reports with no flags.
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        names << QString::fromUtf8(zip_get_name(zip, i, 0));
    zip_close(zip);
    names.sort();
    return names;
}

// Reads one entry's whole uncompressed content by its name; a missing archive or entry gives an
// empty array, which then fails the QCOMPARE against the expected text.
QByteArray zipEntry(const QString &path, const char *name)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    zip_stat_t st;
    QByteArray data;
    // The entry is read only when both the archive opened and the name was found, so the buffer is
    // sized from a valid stat.
    if (zip && zip_stat(zip, name, 0, &st) == 0) {
        // The buffer is sized to the uncompressed size before a single read fills it.
        data.resize(st.size);
        zip_file_t *f = zip_fopen(zip, name, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    // Closed only when opened, since the open may have failed and returned null.
    if (zip)
        zip_close(zip);
    return data;
}

// Long to archive (gigabytes of zeros), nothing on the disk: a hole of 8 GiB.
void makeHole(const QByteArray &path)
{
    // Opening write-only truncates any existing file, so the resize below starts from zero length.
    QFile old(QFile::decodeName(path));
    QVERIFY(old.open(QIODevice::WriteOnly));
    // 8LL << 30 is 8 GiB: growing an empty file this way leaves a hole, so it takes no disk space,
    // but reading it back yields every zero byte. Archiving it as an original therefore keeps the
    // worker busy long enough for a test to cancel it.
    QVERIFY(old.resize(8LL << 30));
}

// Sets the CheckZIP.Checked preference that governs the originals archive: -1 removes the value so
// the default applies, 0 stores false and any other value stores true.
void setZipOption(int value)   // -1: the value is absent
{
    SettingsKey key(SettingsKey::Access::ReadWrite);
    // The Preferences key is opened with creation allowed, so the first write works even when no
    // settings exist yet.
    key.openKey(QStringLiteral("Preferences"), true);
    if (value < 0)
        key.deleteValue(QStringLiteral("CheckZIP.Checked"));
    else
        key.writeBool(QStringLiteral("CheckZIP.Checked"), value != 0);
}

} // namespace

// Drives TTransferCommands through a host whose callbacks log each call into m_calls and through
// prompt hooks that log each message text, so each test checks what the commands asked, told and
// refreshed, and in which order, without showing any message box.
class tst_TransferCommands : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row; cleanup has removed the whole root, so src and dst
    // are made again and the current folder starts at src.
    void init()
    {
        m_root = m_dir.path();
        QDir().mkpath(m_root + QStringLiteral("/src"));
        QDir().mkpath(m_root + QStringLiteral("/dst"));
        m_folder = m_root + QStringLiteral("/src");
        m_selection.clear();
        m_questions.clear();
        m_warnings.clear();
        m_informations.clear();
        // Plain questions answer Yes and risky questions answer No unless a test changes them
        // before its command; risky questions thus default to No.
        m_answer = true;
        m_riskyAnswer = false;
        m_riskyQuestions.clear();
        m_calls.clear();
        // The prompts are installed again for each test because the lambdas capture this object
        // and its recorders are reset above.
        TransferPrompts prompts;
        // Records the text and returns m_answer, so a test chooses Yes or No by setting m_answer
        // before the command that asks.
        prompts.question = [this](QWidget *, const QString &text) {
            m_questions << text;
            return m_answer;
        };
        prompts.warning = [this](QWidget *, const QString &, const QString &text, const QString &) {
            m_warnings << text;
        };
        prompts.riskyQuestion = [this](QWidget *, const QString &text) {
            m_riskyQuestions << text;
            return m_riskyAnswer;
        };
        prompts.information = [this](QWidget *, const QString &text) { m_informations << text; };
        setTransferPrompts(prompts);
        // Every test starts with the originals option absent; tests that need it on or off call
        // setZipOption again.
        setZipOption(-1);
    }
    // rm is used because some tests leave names that are not UTF-8, which QDir cannot remove.
    void cleanup() { removeTree(QFile::encodeName(m_root)); }

    void copyWithoutSelectionKeepsClipboard()
    {
        TTransferCommands commands(host());
        // With nothing selected, Copy only informs once and leaves nothing to paste.
        commands.ActionCopierExecute();
        QCOMPARE(m_informations.size(), 1);
        QVERIFY(m_informations.first().contains(QStringLiteral("\r\n")));
        QVERIFY(!commands.isPasteEnabled());

        select({"a.txt"});
        commands.ActionCouperExecute();
        // An empty Copy after a Cut keeps the Cut pending: the operation stays "2", the code a Cut
        // gets, where a Copy gives "1".
        m_selection.clear();
        commands.ActionCopierExecute();
        QVERIFY(commands.isPasteEnabled());
        QCOMPARE(commands.clipboard().operations(), QStringList{"2"});
    }

    void clipboardListsAndEscape()
    {
        TTransferCommands commands(host());
        QSignalSpy enabled(&commands, &TTransferCommands::pasteEnabledChanged);
        // A trailing slash marks a folder in select, so kinds come out as "1" for a file and "2"
        // for a folder, and the folder path carries no slash.
        select({"a.txt", "folder/", "b.txt"});
        commands.ActionCopierExecute();
        QCOMPARE(commands.clipboard().paths(),
                 QStringList({m_folder + "/a.txt", m_folder + "/folder", m_folder + "/b.txt"}));
        QCOMPARE(commands.clipboard().operations(), QStringList({"1", "1", "1"}));
        QCOMPARE(commands.clipboard().kinds(), QStringList({"1", "2", "1"}));
        select({"b.txt"});
        commands.ActionCouperExecute();   // replaces what was pending
        QCOMPARE(commands.clipboard().paths(), QStringList{m_folder + "/b.txt"});
        QCOMPARE(commands.clipboard().operations(), QStringList{"2"});

        // cancelClipboard returns true only when something was pending, so a second call on an
        // empty clipboard returns false.
        QVERIFY(commands.cancelClipboard());
        QVERIFY(!commands.isPasteEnabled());
        QVERIFY(!commands.cancelClipboard());
        // Only two signals: the Cut replaced a pending Copy while paste was already enabled, so it
        // emitted nothing.
        QCOMPARE(enabled.size(), 2);
        QCOMPARE(enabled.at(0).at(0).toBool(), true);
        QCOMPARE(enabled.at(1).at(0).toBool(), false);

        commands.ActionCollerExecute();   // nothing pending: nothing pasted
        QVERIFY(snapshot(QFile::encodeName(m_root + "/dst")).isEmpty());
    }

    void copyThreeFilesChangeFolderPaste()
    {
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            writeFile(QFile::encodeName(m_folder + '/' + name), name);
        TTransferCommands commands(host());
        select({"a.txt", "b.txt", "c.txt"});
        commands.ActionCopierExecute();
        // The host reads m_folder when the command runs, so changing it between Copy and Paste
        // makes dst the paste target.
        m_folder = m_root + QStringLiteral("/dst");
        commands.ActionCollerExecute();
        // Handed to the worker: the paste goes on after the command has returned, and the
        // clipboard is free for the next Copy at once.
        QVERIFY(commands.isBusy());
        // No host call yet: refreshList comes only from the end handler once the worker finishes.
        QVERIFY(m_calls.isEmpty());
        QVERIFY(!commands.isPasteEnabled());
        waitUntilIdle(commands);
        // The snapshots compare mode, mtime and content, so the copy must keep the fixed mtime and
        // the permissions of each file.
        QCOMPARE(snapshot(QFile::encodeName(m_folder)), snapshot(QFile::encodeName(m_root + "/src")));
        QCOMPARE(m_calls, QStringList{"refreshList"});
        QVERIFY(m_warnings.isEmpty());
        QVERIFY(m_questions.isEmpty());   // no clash, no question
    }

    // A paste and a deletion asked while a paste runs wait their turn, shown in the progress
    // window, and each runs on the items and the folder it was asked for: the second paste
    // copies a file the first one has yet to make.
    void pasteQueuedBehindAnother()
    {
        writeFile(QFile::encodeName(m_folder + "/a.txt"), "a");
        writeFile(QFile::encodeName(m_folder + "/b.txt"), "b");
        QDir().mkpath(m_root + QStringLiteral("/dst2"));
        TTransferCommands commands(host());
        select({"a.txt"});
        commands.ActionCopierExecute();
        m_folder = m_root + QStringLiteral("/dst");
        commands.ActionCollerExecute();
        QVERIFY(commands.isBusy());

        // This Cut names dst/a.txt, which the first paste has not yet made; the queued job must
        // still find it when its turn comes.
        select({"a.txt"});   // dst/a.txt: not there before the first paste has run
        commands.ActionCouperExecute();
        m_folder = m_root + QStringLiteral("/dst2");
        commands.ActionCollerExecute();
        m_folder = m_root + QStringLiteral("/src");
        select({"b.txt"});
        commands.ActionSupprimerExecute();
        // The first paste is running, so the second paste and the deletion are both waiting, in
        // the order they were asked.
        QCOMPARE(commands.waitingCount(), 2);
        QVERIFY(commands.progressForm());
        // The waiting lines use no-break spaces around the colon and the quotes, and the paste
        // line ends with the target folder and a slash.
        QCOMPARE(commands.progressForm()->waiting(),
                 QStringList({QStringLiteral("Déplacement\u00a0: «\u00a0a.txt\u00a0» vers %1/dst2/").arg(m_root),
                              QStringLiteral("Suppression\u00a0: «\u00a0b.txt\u00a0» vers la corbeille")}));

        waitUntilIdle(commands);
        QCOMPARE(commands.waitingCount(), 0);
        QVERIFY(commands.progressForm()->waiting().isEmpty());
        QCOMPARE(readFile(QFile::encodeName(m_root + "/dst2/a.txt")), QByteArray("a"));
        // The second job was a Cut, so the file the first paste made has moved on to dst2.
        QVERIFY(!fixture::exists(QFile::encodeName(m_root + "/dst/a.txt")));   // moved on
        QCOMPARE(readFile(QFile::encodeName(m_root + "/src/a.txt")), QByteArray("a"));
        QVERIFY(!fixture::exists(QFile::encodeName(m_root + "/src/b.txt")));
        // Each paste refreshes the list once; the deletion lights the notifier, refreshes
        // everything, turns it off and clears the selection pane.
        QCOMPARE(m_calls, QStringList({"refreshList", "refreshList", "light on", "refreshAll", "light off",
                                       "clearSelectionPane"}));
        QVERIFY(m_warnings.isEmpty());
        QVERIFY(!commands.progressForm()->isVisible());   // nothing failed: it went away
    }

    // "Annuler" stops the running paste and lets the waiting one run; closing the window stops
    // both.
    void cancelRunningOrAll_data()
    {
        QTest::addColumn<bool>("closeWindow");
        // Clicking Annuler stops only the running paste, so the queued one then runs.
        QTest::newRow("Annuler") << false;
        // Closing the window stops both the running paste and the queued one.
        QTest::newRow("window closed") << true;
    }
    void cancelRunningOrAll()
    {
        QFETCH(bool, closeWindow);
        // With the option on and disk.img already in dst, the first paste archives the 8 GiB
        // original before replacing it, which keeps it running while the second paste is queued.
        setZipOption(1);
        const QByteArray src = QFile::encodeName(m_folder);
        const QByteArray dst = QFile::encodeName(m_root + "/dst");
        writeFile(src + "/disk.img", "new content");
        writeFile(src + "/next.txt", "next");
        makeHole(dst + "/disk.img");   // long to archive
        TTransferCommands commands(host());
        select({"disk.img"});
        commands.ActionCopierExecute();
        m_folder = m_root + QStringLiteral("/dst");
        commands.ActionCollerExecute();
        m_folder = m_root + QStringLiteral("/src");
        select({"next.txt"});
        commands.ActionCopierExecute();
        m_folder = m_root + QStringLiteral("/dst");
        commands.ActionCollerExecute();
        // Exactly one job waits: the first is busy archiving.
        QCOMPARE(commands.waitingCount(), 1);
        // The archive question was answered Yes by default, so the archiving window appears;
        // polling waits for it.
        QTRY_VERIFY(progressWindow());
        if (closeWindow)
            progressWindow()->close();
        else
            progressWindow()->findChild<QPushButton *>(QStringLiteral("BoutonAnnuler"))->click();
        waitUntilIdle(commands);
        // The original keeps its full 8 GiB size: the cancelled paste replaced nothing.
        QCOMPARE(QFileInfo(QFile::decodeName(dst + "/disk.img")).size(), 8LL << 30);
        // No archive, no temporary file; the waiting paste ran only after "Annuler".
        QCOMPARE(QDir(QFile::decodeName(dst)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 closeWindow ? QStringList{"disk.img"} : QStringList({"disk.img", "next.txt"}));
    }

    // Failures are listed in the progress window, one line per item with its reason, and the
    // window stays until it is closed; no message box.
    void failuresListedPerItem()
    {
        // Three sources are made so that the middle one survives while the two around it are
        // removed before the paste.
        for (const char *name : {"gone1.txt", "kept.txt", "gone2.txt"})
            writeFile(QFile::encodeName(m_folder + '/' + name), name);
        TTransferCommands commands(host());
        select({"gone1.txt", "kept.txt", "gone2.txt"});
        commands.ActionCopierExecute();
        // Removing two sources after the Copy makes the paste fail for just those two, while
        // kept.txt is still copied.
        QFile::remove(m_folder + "/gone1.txt");   // vanished between Copy and Paste
        QFile::remove(m_folder + "/gone2.txt");
        m_folder = m_root + QStringLiteral("/dst");
        commands.ActionCollerExecute();
        waitUntilIdle(commands);
        QVERIFY(m_warnings.isEmpty());
        // A paste with failures turns the notifier light off before refreshing, while a clean
        // paste only refreshes.
        QCOMPARE(m_calls, QStringList({"light off", "refreshList"}));
        TFormTransfert *form = commands.progressForm();
        QVERIFY(form && form->isVisible());
        const QStringList lines = form->failures();
        QCOMPARE(lines.size(), 2);
        // Each failure line starts with the source's full path and " : ", in the order the items
        // were selected.
        QVERIFY2(lines.at(0).startsWith(m_root + "/src/gone1.txt : ") && lines.at(1).startsWith(m_root + "/src/gone2.txt : "),
                 qPrintable(lines.join('\n')));
        QVERIFY(lines.at(0).size() > (m_root + "/src/gone1.txt : ").size());   // a reason is given
        QCOMPARE(readFile(QFile::encodeName(m_folder + "/kept.txt")), QByteArray("kept.txt"));
        // The window stays open with its failures until BoutonFermer is clicked.
        form->findChild<QPushButton *>(QStringLiteral("BoutonFermer"))->click();
        QVERIFY(!form->isVisible());
    }

    // Copy pasted into its own folder: duplicates under free names; Cut there is refused.
    // With the originals archive on (its default), nothing is offered for the archive.
    void pasteIntoSameFolder()
    {
        writeFile(QFile::encodeName(m_folder + "/rapport.txt"), "r");
        TTransferCommands commands(host());
        // Each round selects the original again: the first copy gets "(copie)", the second,
        // finding that taken, gets "(copie 2)".
        for (int i = 0; i < 2; ++i) {
            select({"rapport.txt"});
            commands.ActionCopierExecute();
            commands.ActionCollerExecute();
            waitUntilIdle(commands);
        }
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"rapport (copie 2).txt", "rapport (copie).txt", "rapport.txt"}));
        QVERIFY(m_questions.isEmpty());   // the original is not replaced: nothing to archive
        QVERIFY(m_warnings.isEmpty());
        select({"rapport.txt"});
        commands.ActionCouperExecute();
        commands.ActionCollerExecute();
        waitUntilIdle(commands);
        // A Cut into its own folder gives one warning, creates or removes nothing, and asks
        // nothing about the archive.
        QCOMPARE(m_warnings.size(), 1);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QVERIFY(m_questions.isEmpty());
    }

    // A quit while a transfer runs asks first (No by default); nothing runs: no question.
    void quitAsksWhileRunning()
    {
        TTransferCommands commands(host());
        // With nothing running, confirmStop agrees at once and asks no risky question.
        QVERIFY(commands.confirmStop());
        QVERIFY(m_riskyQuestions.isEmpty());
        writeFile(QFile::encodeName(m_folder + "/a.txt"), "a");
        select({"a.txt"});
        commands.ActionCopierExecute();
        m_folder = m_root + QStringLiteral("/dst");
        commands.ActionCollerExecute();
        // While the paste is busy, confirmStop returns the risky answer, so No keeps the program
        // running and Yes allows the quit.
        m_riskyAnswer = false;
        QVERIFY(!commands.confirmStop());
        m_riskyAnswer = true;
        QVERIFY(commands.confirmStop());
        QCOMPARE(m_riskyQuestions.size(), 2);
        waitUntilIdle(commands);
        // Both questions were asked during the paste, yet it still completed.
        QCOMPARE(readFile(QFile::encodeName(m_folder + "/a.txt")), QByteArray("a"));   // asking stops nothing
    }

    void nameNotUtf8IsCutAndPastedByItsBytes()
    {
        // The name holds a byte that is not valid UTF-8, so its QString form cannot give the same
        // bytes back.
        const QByteArray name = "caf\xe9.txt";
        const QByteArray source = QFile::encodeName(m_folder) + '/' + name;
        writeFile(source, "x");
        setZipOption(1);
        // An old file of the same name already in dst makes the paste a replacement, so the
        // originals archive is offered.
        writeFile(QFile::encodeName(m_root + "/dst/") + name, "old");   // a clash: archived first
        TTransferCommands commands(host());
        // The selection is built by hand with the raw bytes as a third argument, which select
        // cannot supply, so the engine works on the exact name on disk.
        m_selection = {SelectedItem(QFile::decodeName(source), false, source)};
        commands.ActionCouperExecute();
        m_folder = m_root + QStringLiteral("/dst");
        commands.ActionCollerExecute();
        waitUntilIdle(commands);
        QVERIFY(m_warnings.isEmpty());
        QCOMPARE(m_questions.size(), 1);   // the originals archive was offered for the clash
        // access failing on the original bytes shows the Cut moved the file rather than copied it.
        QVERIFY(::access(source.constData(), F_OK) != 0);   // moved away
        QCOMPARE(readFile(QFile::encodeName(m_folder) + '/' + name), QByteArray("x"));
        // The replaced original went into the archive, found by its bytes.
        QCOMPARE(QDir(m_folder).entryList({QStringLiteral("*.zip")}).size(), 1);
    }

    void pasteIntoOwnSubfolderIsRefused()
    {
        // writeFile creates the tree/sub folders along with the file.
        writeFile(QFile::encodeName(m_folder + "/tree/sub/f.txt"), "f");
        const auto before = snapshot(QFile::encodeName(m_root));
        TTransferCommands commands(host());
        select({"tree/"});
        commands.ActionCouperExecute();
        // Appending to m_folder makes the paste target a folder inside the item being cut.
        m_folder += QStringLiteral("/tree/sub");
        commands.ActionCollerExecute();
        waitUntilIdle(commands);
        QCOMPARE(m_warnings.size(), 1);
        // The whole root is unchanged, modes and dates included, so the refusal touched nothing.
        QCOMPARE(snapshot(QFile::encodeName(m_root)), before);
        // A refused Cut also clears the clipboard.
        QVERIFY(!commands.isPasteEnabled());
        // A refusal ends like a failure: the light goes off, then the list is refreshed.
        QCOMPARE(m_calls, QStringList({"light off", "refreshList"}));
    }

    // The originals archive before a paste that replaces two files and a folder.
    void originalsArchive_data()
    {
        // The archive question is asked only when the option is on or absent and the paste
        // replaces something; the archive is made only on Yes.
        QTest::addColumn<int>("option");         // CheckZIP.Checked, -1 absent
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("clash");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("archive");
        QTest::newRow("option on, Yes") << 1 << true << true << 1 << true;
        QTest::newRow("option absent, Yes") << -1 << true << true << 1 << true;
        QTest::newRow("option on, No") << 1 << false << true << 1 << false;
        // Option off: nothing is asked and nothing archived, though the clash is replaced.
        QTest::newRow("option off") << 0 << true << true << 0 << false;
        // Without a clash there is nothing to archive, so the question is not asked even with the
        // option on.
        QTest::newRow("option on, no clash") << 1 << true << false << 0 << false;
    }
    void originalsArchive()
    {
        QFETCH(int, option);
        QFETCH(bool, answer);
        QFETCH(bool, clash);
        QFETCH(int, questions);
        QFETCH(bool, archive);
        setZipOption(option);
        m_answer = answer;
        const QByteArray src = QFile::encodeName(m_folder);
        const QByteArray dst = QFile::encodeName(m_root + "/dst");
        writeFile(src + "/one.txt", "new one");
        writeFile(src + "/two.txt", "new two");
        writeFile(src + "/Dir/inner.txt", "new inner");
        if (clash) {
            writeFile(dst + "/one.txt", "old one");
            writeFile(dst + "/two.txt", "old two");
            writeFile(dst + "/Dir/inner.txt", "old inner");
            // only-old.txt exists only on the old side, yet is expected in the archive: a replaced
            // folder is archived whole, not just the names that clash.
            writeFile(dst + "/Dir/only-old.txt", "only in the old folder");
        }
        TTransferCommands commands(host());
        select({"one.txt", "two.txt", "Dir/"});
        commands.ActionCopierExecute();
        m_folder = m_root + QStringLiteral("/dst");
        commands.ActionCollerExecute();
        waitUntilIdle(commands);

        QCOMPARE(m_questions.size(), questions);
        // Whatever the answer, the new content replaces the old, so the archive question never
        // blocks the paste.
        QCOMPARE(readFile(dst + "/one.txt"), QByteArray("new one"));   // the paste still ran
        QCOMPARE(readFile(dst + "/Dir/inner.txt"), QByteArray("new inner"));
        // The archive is looked for in the destination folder under its fixed prefix.
        const QStringList zips = QDir(m_folder).entryList({QStringLiteral("_RV-(originaux)*.zip")}, QDir::Files);
        QCOMPARE(zips.size(), archive ? 1 : 0);
        // One information message tells where the archive is; no archive, no message.
        QCOMPARE(m_informations.size(), archive ? 1 : 0);   // the folder message
        if (!archive)
            return;
        const QString zipPath = m_folder + '/' + zips.first();
        QCOMPARE(zipEntries(zipPath), QStringList({"Dir/", "Dir/inner.txt", "Dir/only-old.txt", "one.txt", "two.txt"}));
        QCOMPARE(zipEntry(zipPath, "one.txt"), QByteArray("old one"));
        QCOMPARE(zipEntry(zipPath, "two.txt"), QByteArray("old two"));
        QCOMPARE(zipEntry(zipPath, "Dir/inner.txt"), QByteArray("old inner"));
        QCOMPARE(zipEntry(zipPath, "Dir/only-old.txt"), QByteArray("only in the old folder"));
        // The message gives the archive's full path and ends with the last item archived, "Dir/".
        QVERIFY(m_informations.first().contains(zipPath));
        QVERIFY(m_informations.first().endsWith(QLatin1String("Dir/")));
        QVERIFY(m_warnings.isEmpty());
    }

    // Annuler, or a quit, while the originals are being archived cancels the paste: nothing is
    // replaced without its copy, and nothing is left half-made. A quit tells nothing and is
    // called back once the worker has ended.
    void cancelledArchiveCancelsPaste_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("Annuler") << false;
        QTest::newRow("quit") << true;
    }
    void cancelledArchiveCancelsPaste()
    {
        QFETCH(bool, quit);
        setZipOption(1);
        const QByteArray src = QFile::encodeName(m_folder);
        const QByteArray dst = QFile::encodeName(m_root + "/dst");
        writeFile(src + "/disk.img", "new content");
        makeHole(dst + "/disk.img");
        TTransferCommands commands(host());
        select({"disk.img"});
        commands.ActionCopierExecute();
        m_folder = m_root + QStringLiteral("/dst");
        commands.ActionCollerExecute();
        QVERIFY(commands.isBusy());
        QTRY_VERIFY(progressWindow());   // the archiving window is there
        bool stopped = false;
        // stop takes a callback instead of returning at once; it must not run before the worker
        // has ended, which is checked just after.
        if (quit)
            commands.stop([&stopped] { stopped = true; });
        else
            progressWindow()->findChild<QPushButton *>(QStringLiteral("BoutonAnnuler"))->click();
        QVERIFY(!stopped);
        waitUntilIdle(commands);
        QCOMPARE(stopped, quit);
        // No transfer window is left on screen once the cancelled paste has ended.
        QVERIFY(!progressWindow());
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_warnings.isEmpty());
        // Only the untouched original remains in dst: no archive, no partial copy and no temporary
        // file.
        QCOMPARE(QDir(QFile::decodeName(dst)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"disk.img"});
        QCOMPARE(QFileInfo(QFile::decodeName(dst + "/disk.img")).size(), 8LL << 30);
        // The source of the cancelled Copy is still in place.
        QVERIFY(fixture::exists(src + "/disk.img"));
        QCOMPARE(m_calls, QStringList({"light off", "refreshList"}));
        QVERIFY(!commands.isPasteEnabled());
        bool idle = false;
        // With nothing running, stop calls its callback before returning.
        commands.stop([&idle] { idle = true; });
        QVERIFY(idle);
    }

    // An archive that could not be made (a full disk) is told, then the user decides, No by
    // default, whether the items are replaced without their copy.
    void failedArchiveAsksBeforeReplacing_data()
    {
        QTest::addColumn<bool>("replaceAnyway");
        QTest::newRow("No: nothing replaced") << false;
        QTest::newRow("Yes: replaced") << true;
    }
    void failedArchiveAsksBeforeReplacing()
    {
        QFETCH(bool, replaceAnyway);
        // A 2 MiB tmpfs lets the archive run out of room; mounting needs root, so without it the
        // test is skipped.
        TmpfsMount small("size=2m");
        if (!small.isValid())
            QSKIP("mounting a small tmpfs needs root; a full disk while archiving not tried");
        setZipOption(1);
        m_riskyAnswer = replaceAnyway;
        // 1536 KiB of random bytes, which do not compress, fill most of the 2 MiB volume, leaving
        // no room for their archived copy.
        const QByteArray old = randomBytes(1536 * 1024, 13);   // no room for a second copy
        writeFile(small.path() + "/data.bin", old);
        writeFile(QFile::encodeName(m_folder) + "/data.bin", "new");
        TTransferCommands commands(host());
        select({"data.bin"});
        commands.ActionCouperExecute();
        // The paste goes onto the small volume, where the original to be replaced lies.
        m_folder = QFile::decodeName(small.path());
        commands.ActionCollerExecute();
        waitUntilIdle(commands);
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_warnings.size(), 1);   // the item the archive lacks
        // The failed archive brings one warning, then one risky question on whether to replace
        // without a copy.
        QCOMPARE(m_riskyQuestions.size(), 1);
        QVERIFY(readFile(small.path() + "/data.bin") == (replaceAnyway ? QByteArray("new") : old));
        // With the Cut, the source is gone only when the replacement went ahead.
        QCOMPARE(fixture::exists(QFile::encodeName(m_root + "/src/data.bin")), !replaceAnyway);
        QVERIFY(!commands.isPasteEnabled());
    }

    // A volume that keeps no permissions: the paste succeeds, with one warning for all of it.
    void lostAttributesWarnOncePerPaste()
    {
        // The FAT volume needs root and outside tools; whyNot gives the reason for the skip.
        FatVolume fat;
        if (!fat.isValid())
            QSKIP(qPrintable(fat.whyNot()));
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            writeFile(QFile::encodeName(m_folder + '/' + name), name);
        TTransferCommands commands(host());
        select({"a.txt", "b.txt", "c.txt"});
        commands.ActionCopierExecute();
        m_folder = QFile::decodeName(fat.path());
        commands.ActionCollerExecute();
        waitUntilIdle(commands);
        QCOMPARE(m_warnings.size(), 1);
        // The single warning is expected to carry the count of items, three here, rather than one
        // warning per file.
        QVERIFY2(m_warnings.first().contains(QLatin1String("3")), qPrintable(m_warnings.first()));
        // Lost attributes are not a failure, so the light is not turned off.
        QCOMPARE(m_calls, QStringList{"refreshList"});   // no failure: the light stays
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            QCOMPARE(readFile(fat.path() + '/' + name), QByteArray(name));
    }

    void newFolderTakesFreeName()
    {
        TTransferCommands commands(host());
        // Each new folder takes the first free name, "(2)" for the second, and the tree is asked
        // to edit it.
        commands.ActionNouveauDossierExecute();
        commands.ActionNouveauDossierExecute();
        QCOMPARE(m_calls, QStringList({"edit tree " + m_folder + "/Nouveau dossier",
                                       "edit tree " + m_folder + "/Nouveau dossier (2)"}));
        QVERIFY(QFileInfo(m_folder + "/Nouveau dossier (2)").isDir());
    }

    void newDocument_data()
    {
        // An empty name makes the chooser return an empty path, which asks for the empty text
        // document instead of a template.
        QTest::addColumn<QString>("templateName");   // empty: the empty text document
        QTest::addColumn<QStringList>("created");
        QTest::newRow("template") << QStringLiteral("Lettre.odt")
                                  << QStringList({"Lettre.odt", "Lettre (2).odt"});
        QTest::newRow("empty text document") << QString()
                                             << QStringList({"Nouveau document texte.txt", "Nouveau document texte (2).txt"});
    }
    void newDocument()
    {
        QFETCH(QString, templateName);
        QFETCH(QStringList, created);
        // The templates folder is made under HOME, and the user-dirs file in XDG_CONFIG_HOME is
        // written to name it.
        const QString templates = qEnvironmentVariable("HOME") + QStringLiteral("/Modèles");
        QDir().mkpath(templates);
        writeFile(QFile::encodeName(templates + "/Lettre.odt"), "template content");
        // A hidden file in the templates folder must not be offered.
        writeFile(QFile::encodeName(templates + "/.hidden"), "not offered");
        QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_TEMPLATES_DIR=\"$HOME/Mod\xc3\xa8les\"\n");
        dirs.close();

        TTransferCommands commands(host());
        QStringList offered;
        // The chooser replaces the popup menu: it records what was offered and returns the picked
        // template path, or an empty one.
        commands.setMenuChooser([&](const QStringList &list, const QPoint &) {
            offered = list;
            return templateName.isEmpty() ? QString() : templates + '/' + templateName;
        });
        commands.ActionNouveauFichierExecute();
        commands.ActionNouveauFichierExecute();
        QCOMPARE(offered, QStringList{templates + "/Lettre.odt"});
        QStringList expectedCalls;
        for (const QString &name : created)
            expectedCalls << "refreshList" << "edit list " + m_folder + '/' + name;
        QCOMPARE(m_calls, expectedCalls);
        QCOMPARE(readFile(QFile::encodeName(m_folder + '/' + created.last())),
                 templateName.isEmpty() ? QByteArray() : QByteArray("template content"));
        // No ".part" file is left behind once the documents are made.
        QVERIFY(partFiles(QFile::encodeName(m_folder)).isEmpty());
    }

    void deleteAsksAndRefreshes_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("confirmed") << true;
        QTest::newRow("refused") << false;
    }
    void deleteAsksAndRefreshes()
    {
        QFETCH(bool, answer);
        m_answer = answer;
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            writeFile(QFile::encodeName(m_folder + '/' + name), name);
        TTransferCommands commands(host());
        // With nothing selected, Delete asks nothing and calls nothing on the host.
        commands.ActionSupprimerExecute();   // nothing selected: nothing at all
        QVERIFY(m_questions.isEmpty() && m_calls.isEmpty());

        select({"a.txt", "b.txt", "c.txt"});
        commands.ActionSupprimerExecute();
        waitUntilIdle(commands);
        QCOMPARE(m_questions.size(), 1);
        // The question is expected to carry the number of selected items.
        QVERIFY(m_questions.first().contains(QLatin1String("3")));
        // The same host calls are expected whether the deletion was confirmed or refused.
        QCOMPARE(m_calls, QStringList({"light on", "refreshAll", "light off", "clearSelectionPane"}));
        if (!answer) {
            QCOMPARE(snapshot(QFile::encodeName(m_folder)).size(), 3);
            return;
        }
        // Every item either went to the (sandboxed) trash or is listed as a failure.
        const int left = snapshot(QFile::encodeName(m_folder)).size();
        QVERIFY(m_warnings.isEmpty());
        QCOMPARE(commands.progressForm()->failures().size(), left);
    }

private:
    // The commands return once the work is on its worker: wait for its end handler.
    static void waitUntilIdle(const TTransferCommands &commands)
    {
        // Polls while running the event loop, so the worker's end handler can run in the main
        // thread, giving up after 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!commands.isBusy(), 60000);
    }
    // currentFolder and selection read the members when called, so a test may change them between
    // commands; the other callbacks log a fixed label in m_calls.
    TransferHost host()
    {
        TransferHost h;
        h.currentFolder = [this] { return m_folder; };
        h.selection = [this] { return m_selection; };
        h.refreshList = [this] { m_calls << QStringLiteral("refreshList"); };
        h.refreshAll = [this] { m_calls << QStringLiteral("refreshAll"); };
        h.clearSelectionPane = [this] { m_calls << QStringLiteral("clearSelectionPane"); };
        h.setNotifierLight = [this](bool on) { m_calls << (on ? QStringLiteral("light on") : QStringLiteral("light off")); };
        h.editNewItem = [this](const QString &path, bool inTree) {
            m_calls << (inTree ? QStringLiteral("edit tree ") : QStringLiteral("edit list ")) + path;
        };
        return h;
    }
    // Names in the current folder; a trailing "/" marks a folder.
    void select(const QStringList &names)
    {
        // Each name is joined to the current folder; a trailing slash marks a folder and is
        // removed from the path.
        m_selection.clear();
        for (QString name : names) {
            const bool folder = name.endsWith(QLatin1Char('/'));
            if (folder)
                name.chop(1);
            m_selection.append({m_folder + '/' + name, folder});
        }
    }

    // Made once for the test object; cleanup deletes its tree and init rebuilds src and dst inside
    // it.
    QTemporaryDir m_dir;
    QString m_root, m_folder;
    QList<SelectedItem> m_selection;
    QStringList m_questions, m_riskyQuestions, m_warnings, m_informations, m_calls;
    bool m_answer = true;
    bool m_riskyAnswer = false;
};

RV_TEST_MAIN(tst_TransferCommands)
#include "tst_transfercommands.moc"

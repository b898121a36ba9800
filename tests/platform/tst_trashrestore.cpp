// Putting trash entries back: to their original place, never over an item that took it, and
// never to a place an info file makes up.
#include "DirReader.h"
#include "RawFile.h"
#include "TestEnv.h"
#include "Trash.h"
#include "UserDirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rv::platform;

namespace {

bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// By raw bytes: QFile would lose a name that is not UTF-8.
bool writeFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

QByteArray readFile(const QByteArray &path)
{
    return rvtest::readRawFile(path);
}

// The one entry of the test's home trash whose original path is 'path'.
TrashEntry entryOf(const QByteArray &path)
{
    for (const TrashEntry &entry : trashEntries({homeTrashFolder()})) {
        if (entry.originalPath == path)
            return entry;
    }
    return {};
}

} // namespace

class tst_TrashRestore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_root;

private slots:
    void init()
    {
        QDir(QFile::decodeName(homeTrashFolder())).removeRecursively();
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/restore-XXXXXX"));
        QVERIFY(m_dir->isValid());
        m_root = nativePath(m_dir->path());
    }

    // A file and a whole folder come back under their names, content and info file gone from
    // the trash; a folder deleted above the item since is made again.
    void restoresToTheOriginalPlace_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("removeParentAfter");
        QTest::newRow("file") << QByteArray("report.txt") << false;
        QTest::newRow("folder") << QByteArray("album") << false;
        QTest::newRow("file whose folder went since") << QByteArray("gone/notes.txt") << true;
        QTest::newRow("name not UTF-8") << QByteArray("caf\xe9.txt") << false;
    }
    void restoresToTheOriginalPlace()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, removeParentAfter);
        const QByteArray path = joinPath(m_root, item);
        const bool folder = item == "album";
        QVERIFY(makeFolderPath(folder ? path : splitPath(path).parent));
        const QByteArray file = folder ? joinPath(path, "inside.txt") : path;
        QVERIFY(writeFile(file, "content"));
        QCOMPARE(moveToTrashNative(path), QString());
        if (removeParentAfter)
            QVERIFY(::rmdir(splitPath(path).parent.constData()) == 0);
        QVERIFY(!exists(path));

        const TrashEntry entry = entryOf(path);
        QCOMPARE(entry.originalPath, path);
        QCOMPARE(restoreTrashEntry(entry), QString());
        QCOMPARE(readFile(file), QByteArray("content"));
        QVERIFY(trashEntries({homeTrashFolder()}).isEmpty());
        QVERIFY(!exists(joinPath(homeTrashFolder(), "info/" + entry.fileName + ".trashinfo")));
    }

    // Something new holds the place: nothing moves, both stay as they were.
    void refusesToReplaceAnItemNowThere_data()
    {
        QTest::addColumn<bool>("newIsFolder");
        QTest::newRow("a file took the place") << false;
        QTest::newRow("a folder took the place") << true;
    }
    void refusesToReplaceAnItemNowThere()
    {
        QFETCH(bool, newIsFolder);
        const QByteArray path = joinPath(m_root, "data");
        QVERIFY(writeFile(path, "old"));
        QCOMPARE(moveToTrashNative(path), QString());
        if (newIsFolder)
            QVERIFY(makeFolderPath(path));
        else
            QVERIFY(writeFile(path, "new"));
        const TrashEntry entry = entryOf(path);
        const QString error = restoreTrashEntry(entry);
        QVERIFY(error.contains(QStringLiteral("déjà")));
        QVERIFY(error.contains(QStringLiteral("data")));
        if (!newIsFolder)
            QCOMPARE(readFile(path), QByteArray("new"));
        QCOMPARE(readFile(joinPath(homeTrashFolder(), "files/" + entry.fileName)), QByteArray("old"));
        QCOMPARE(trashEntries({homeTrashFolder()}).size(), 1);   // still listed, still restorable
    }

    // The info file decides where the item goes: a made-up path is refused, with the item
    // kept in the trash.
    void refusesPathsThatAreNotPlain_data()
    {
        QTest::addColumn<QByteArray>("recorded");
        QTest::newRow("climbs with ..") << QByteArray("/x/../escaped");
        QTest::newRow("dot part") << QByteArray("/x/./here");
        QTest::newRow("relative in the home trash") << QByteArray("relative/name");
        QTest::newRow("the root itself") << QByteArray("/");
    }
    void refusesPathsThatAreNotPlain()
    {
        QFETCH(QByteArray, recorded);
        const QByteArray path = joinPath(m_root, "victim");
        QVERIFY(writeFile(path, "kept"));
        QCOMPARE(moveToTrashNative(path), QString());
        TrashEntry entry = entryOf(path);
        entry.originalPath = recorded.startsWith('/') && recorded != "/" ? m_root + recorded : recorded;
        QVERIFY(!restoreTrashEntry(entry).isEmpty());
        QCOMPARE(readFile(joinPath(homeTrashFolder(), "files/" + entry.fileName)), QByteArray("kept"));
        QVERIFY(!exists(joinPath(m_root, "escaped")));
    }

    // A trash at the top of a volume only gives back to that volume.
    void volumeTrashStaysOnItsVolume()
    {
        const QByteArray top = joinPath(m_root, "volume");
        const QByteArray trash = joinPath(top, ".Trash-" + QByteArray::number(::getuid()));
        QVERIFY(makeFolderPath(joinPath(trash, "files")) && makeFolderPath(joinPath(trash, "info")));
        QVERIFY(writeFile(joinPath(trash, "files/x"), "x"));
        TrashEntry entry;
        entry.trashFolder = trash;
        entry.fileName = "x";
        entry.originalPath = joinPath(m_root, "outside/x");
        QVERIFY(!restoreTrashEntry(entry).isEmpty());
        QVERIFY(!exists(entry.originalPath));
        entry.originalPath = joinPath(top, "inside/x");
        QCOMPARE(restoreTrashEntry(entry), QString());
        QCOMPARE(readFile(entry.originalPath), QByteArray("x"));
    }

    void entriesWithoutInfoOrContentAreRefused()
    {
        TrashEntry noInfo;
        noInfo.trashFolder = homeTrashFolder();
        noInfo.fileName = "orphan";
        noInfo.hasInfo = false;
        QVERIFY(!restoreTrashEntry(noInfo).isEmpty());
        TrashEntry noContent = noInfo;
        noContent.hasInfo = true;
        noContent.hasContent = false;
        noContent.originalPath = joinPath(m_root, "orphan");
        QVERIFY(!restoreTrashEntry(noContent).isEmpty());
        QVERIFY(!exists(noContent.originalPath));
    }
};

RV_TEST_MAIN_CORE(tst_TrashRestore)
#include "tst_trashrestore.moc"

/*
 * Tests the directory iterator, the file iterator and SubstituteParams against real trees built in
 * a temporary folder. Each test sets up an iterator through its setters, then drains it with
 * Next(), which returns an empty string once the walk is over. Paths are compared with the
 * temporary root cut off, so expected rows read as "/a/b". The system lists entries in no fixed
 * order, so the checks test only the order each iterator guarantees: parents before children or
 * after them, and a sorted start folder.
 */
#include "RVDirIterator.h"
#include "RVFileIterator.h"
#include "ShredTestUtil.h"
#include "SubstituteParams.h"
#include "TestEnv.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shredtest;

namespace {

// Collects every path until Next() gives an empty string. A path under prefix loses it, so prefix
// "/tmp/x" turns "/tmp/x/a/b" into "/a/b"; any other path is kept whole.
QStringList walk(TRVDirIterator &it, const QString &prefix)
{
    QStringList out;
    for (QString p = it.Next(); !p.isEmpty(); p = it.Next())
        out << (p.startsWith(prefix) ? p.mid(prefix.size()) : p);
    return out;
}

// Same loop for the file iterator; the two overloads differ only in the iterator type they take.
QStringList walk(TRVFileIterator &it, const QString &prefix)
{
    QStringList out;
    for (QString p = it.Next(); !p.isEmpty(); p = it.Next())
        out << (p.startsWith(prefix) ? p.mid(prefix.size()) : p);
    return out;
}

} // namespace

class tst_RVIterators : public QObject
{
    Q_OBJECT
private slots:
    void folderOrders_data();
    void folderOrders();
    void trailingSeparator_data();
    void trailingSeparator();
    void fileIterator_data();
    void fileIterator();
    void unreadableFolderYieldsNothing();
    void maskWithFolderPart();
    void folderNamedInBytesIsEntered();
    void substituteParams_data();
    void substituteParams();
};

void tst_RVIterators::folderOrders_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QStringList>("expected");
    // Forward order lists the start folder before its subfolders and reverse order lists it after
    // them. The hidden folder ".h" appears only in rows where hidden folders are included.
    QTest::newRow("forward") << false << false << QStringList{"/a", "/a/b", "/a/b/c"};
    QTest::newRow("reverse") << true << false << QStringList{"/a/b/c", "/a/b", "/a"};
    QTest::newRow("forward, hidden on")
        << false << true << QStringList{"/a", "/a/.h", "/a/b", "/a/b/c"};
    QTest::newRow("reverse, hidden on")
        << true << true << QStringList{"/a/.h", "/a/b/c", "/a/b", "/a"};
}

void tst_RVIterators::folderOrders()
{
    QFETCH(bool, reverse);
    QFETCH(bool, hidden);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    makeTree(dir.path(), {"a/b/c/f:1", "a/.h/"});
    // The link leads back to a/b. No row lists "/a/b/c/loop", so the link is neither listed nor
    // followed, and the walk ends.
    QVERIFY(QFile::link(dir.filePath("a/b"), dir.filePath("a/b/c/loop")));   // never entered
    TRVDirIterator it;
    it.setReverseFormat(reverse);
    it.setIncludeHiddenDirs(hidden);
    it.setDirectory(dir.filePath("a"));
    QStringList got = walk(it, dir.path());
    // The system's listing order is not sorted: compare the order of what must be ordered.
    QCOMPARE(got.size(), expected.size());
    for (const QString &p : expected)
        QVERIFY2(got.contains(p), qPrintable(got.join(' ')));
    // Every pair i < j is checked. Forward mode fails if a child comes before its parent, and
    // reverse mode fails if a parent comes before its child. The added '/' stops "/a/b" from
    // counting as the parent of a name such as "/a/bc".
    for (int i = 0; i < got.size(); ++i) {
        for (int j = i + 1; j < got.size(); ++j) {
            const bool parentFirst = got[j].startsWith(got[i] + '/');
            const bool childFirst = got[i].startsWith(got[j] + '/');
            QVERIFY(reverse ? !parentFirst : !childFirst);
        }
    }
    QCOMPARE(reverse ? got.last() : got.first(), QString("/a"));   // the start folder
}

void tst_RVIterators::trailingSeparator_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("first");
    // "%1" is replaced by the temporary path at run time. Root keeps its slash because dropping it
    // would leave "", which Next() uses as its end mark.
    QTest::newRow("final slash dropped") << "%1/a/" << "%1/a";
    QTest::newRow("no slash") << "%1/a" << "%1/a";
    QTest::newRow("root keeps it") << "/" << "/";
    QTest::newRow("empty gives nothing") << "" << "";
}

void tst_RVIterators::trailingSeparator()
{
    QFETCH(QString, start);
    QFETCH(QString, first);
    QTemporaryDir dir;
    makeTree(dir.path(), {"a/"});
    TRVDirIterator it;
    const auto expand = [&](QString t) { return t.replace("%1", dir.path()); };
    it.setDirectory(expand(start));
    QCOMPARE(it.Next(), expand(first));
    TRVFileIterator files;
    files.setDirectory(expand(start));
    // Only the empty start is checked for the file iterator: it yields nothing.
    if (start.isEmpty())
        QCOMPARE(files.Next(), QString());
}

void tst_RVIterators::fileIterator_data()
{
    QTest::addColumn<bool>("recurse");
    QTest::addColumn<bool>("dirNames");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected");   // sorted within each folder
    // ".dot" is listed even with hidden off, so the hidden flag governs folders only. "link"
    // points to "sub" and is listed as a plain name: "/link/d.txt" never appears.
    QTest::newRow("one folder, files only")
        << false << false << false << "*.*" << QStringList{"/.dot", "/B.txt", "/c", "/link"};
    QTest::newRow("one folder with folder names")
        << false << true << false << "*.*"
        << QStringList{"/.dot", "/.hid", "/B.txt", "/c", "/link", "/sub"};
    QTest::newRow("tree, hidden folders skipped")
        << true << false << false << "*.*"
        << QStringList{"/.dot", "/B.txt", "/c", "/link", "/sub/d.txt"};
    QTest::newRow("tree, hidden folders entered")
        << true << false << true << "*.*"
        << QStringList{"/.dot", "/B.txt", "/c", "/link", "/.hid/in", "/sub/d.txt"};
    // "*.TXT" matches "B.txt" and "d.txt", so mask matching ignores case.
    QTest::newRow("mask") << true << false << false << "*.TXT"
                          << QStringList{"/B.txt", "/sub/d.txt"};
    // The masks read as the search reads them.
    QTest::newRow("empty mask: every name")
        << false << false << false << "" << QStringList{"/.dot", "/B.txt", "/c", "/link"};
    // Masks are split on ';', and the blank before "c" is dropped, so "c" matches the file "c".
    QTest::newRow("a list of masks") << false << false << false << "*.txt; c" << QStringList{"/B.txt", "/c"};
    // "*." matches only names with no dot: "c" and "link", but not ".dot".
    QTest::newRow("star dot: names without a dot")
        << false << false << false << "*." << QStringList{"/c", "/link"};
    QTest::newRow("question mark, case ignored") << true << false << false << "?.TXT"
                                                 << QStringList{"/B.txt", "/sub/d.txt"};
    // '[' and ']' are matched literally, so no file name matches.
    QTest::newRow("brackets are plain characters") << false << false << false << "[bc]*" << QStringList{};
}

void tst_RVIterators::fileIterator()
{
    QFETCH(bool, recurse);
    QFETCH(bool, dirNames);
    QFETCH(bool, hidden);
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    makeTree(dir.path(), {"B.txt:1", "c:1", ".dot:1", ".hid/in:1", "sub/d.txt:1"});
    QVERIFY(QFile::link(dir.filePath("sub"), dir.filePath("link")));
    TRVFileIterator it;
    it.setRecurseSubDirs(recurse);
    it.setIncludeDirNames(dirNames);
    it.setIncludeHiddenDirs(hidden);
    it.setSorted(true);
    it.setDirectory(dir.path());
    it.setFileMask(mask);
    QStringList got = walk(it, dir.path());
    // The start folder's entries come first, in sorted order; subfolders in listing order.
    const int own = int(std::count_if(expected.begin(), expected.end(),
                                      [](const QString &p) { return p.count('/') == 1; }));
    QCOMPARE(got.mid(0, own), expected.mid(0, own));
    QStringList rest = got.mid(own);
    QStringList restExpected = expected.mid(own);
    rest.sort();
    restExpected.sort();
    QCOMPARE(rest, restExpected);
}

void tst_RVIterators::unreadableFolderYieldsNothing()
{
    QTemporaryDir dir;
    TRVDirIterator missing;
    missing.setDirectory(dir.filePath("missing"));
    // A missing start folder is still returned once by the folder iterator, and then the walk
    // ends.
    QCOMPARE(missing.Next(), dir.filePath("missing"));   // the start folder itself
    QCOMPARE(missing.Next(), QString());
    TRVFileIterator files;
    files.setRecurseSubDirs(true);
    files.setDirectory(dir.filePath("missing"));
    QCOMPARE(files.Next(), QString());
    if (isRoot())
        QSKIP("root reads every folder: the permission case needs a normal user");
    makeTree(dir.path(), {"locked/f:1"});
    // Leaving only write permission removes read and search rights, so the folder cannot be
    // listed.
    QFile::setPermissions(dir.filePath("locked"), QFileDevice::WriteOwner);
    files.setDirectory(dir.filePath("locked"));
    QCOMPARE(files.Next(), QString());
    // Rights are restored so that QTemporaryDir can delete "locked/f" when dir goes out of scope.
    QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner);
}

void tst_RVIterators::maskWithFolderPart()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"x/a.log:1", "x/b.txt:1"});
    TRVFileIterator it;
    // A mask with a folder part is split: the folder becomes the directory and only "*.log" stays
    // as the mask.
    it.setFileMask(dir.filePath("x/*.log"));
    QCOMPARE(it.directory(), dir.filePath("x"));
    QCOMPARE(it.fileMask(), QString("*.log"));
    QCOMPARE(it.Next(), dir.filePath("x/a.log"));
    QCOMPARE(it.Next(), QString());
    it.setOmitStartDirPrefix(true);
    // Reset restarts the walk with the settings kept, and names now come without the start folder
    // prefix.
    it.Reset();
    QCOMPARE(it.Next(), QString("a.log"));
}

// A folder whose name is not UTF-8 is listed by its bytes, not by the text shown for it.
void tst_RVIterators::folderNamedInBytesIsEntered()
{
    QTemporaryDir dir;
    // The name is built as raw bytes and created through POSIX calls, so that no text conversion
    // touches it.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xe9";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    const int fd = ::open((folder + "/f.log").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0 && ::close(fd) == 0);
    TRVFileIterator it;
    it.setRecurseSubDirs(true);
    it.setDirectory(dir.path());
    it.setFileMask(QStringLiteral("*.log"));
    const QString found = it.Next();
    // Only the suffix is checked, because the text shown for the folder is not its bytes.
    QVERIFY2(found.endsWith(QStringLiteral("/f.log")), qPrintable(found));
    QCOMPARE(it.Next(), QString());
}

void tst_RVIterators::substituteParams_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("caption") << "Destruction (%1 passe %2/%3) %4"
                             << QStringList{"Zeros", "1", "3", "/f"} << "Destruction (Zeros passe 1/3) /f";
    // Every occurrence of each marker is replaced: "%1-%1-%2" with {a, b} gives "a-a-b".
    QTest::newRow("every occurrence") << "%1-%1-%2" << QStringList{"a", "b"} << "a-a-b";
    QTest::newRow("values are not rescanned") << "%1 %2" << QStringList{"%2", "x"} << "x x";
    // A marker with no matching value stays in the text unchanged.
    QTest::newRow("missing value stays") << "%1 %2" << QStringList{"a"} << "a %2";
}

void tst_RVIterators::substituteParams()
{
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    QCOMPARE(SubstituteParams(text, values), expected);
}

RV_TEST_MAIN_CORE(tst_RVIterators)
#include "tst_rviterators.moc"

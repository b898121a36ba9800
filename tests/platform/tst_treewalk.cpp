// The depth-first tree walk: any depth within the descriptor limit, raw names, links never
// followed, errors per entry, the mount policies, and a tree moved under the walk.
#include "DeepTree.h"
#include "DirReader.h"
#include "FileAt.h"
#include "TestEnv.h"
#include "TreeWalk.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sys/wait.h>

using namespace rv::platform;
using namespace deeptree;

Q_DECLARE_METATYPE(MountPolicy)

namespace {

// Records what the walk reports, by path below the root shown as "R".
struct Recorder : TreeVisitor
{
    std::function<bool(const WalkEntry &)> onEntry;
    QByteArrayList entries;
    QByteArrayList done;
    QByteArrayList skipped;
    QList<QPair<QByteArray, int>> failures;

    bool entry(const WalkEntry &e) override
    {
        entries.append(e.path());
        return onEntry ? onEntry(e) : true;
    }
    void folderDone(const FolderChain &parent, const char *name) override
    {
        done.append(joinPath(parent.path(), name));
    }
    void failed(const QByteArray &path, int error) override { failures.append({path, error}); }
    void mountSkipped(const WalkEntry &e) override { skipped.append(e.path()); }
};

WalkOptions shownAsR(MountPolicy mounts = MountPolicy::Skip)
{
    WalkOptions options;
    options.mounts = mounts;
    options.shownRoot = "R";
    return options;
}

QByteArray chainPath(int levels)
{
    QByteArray path = "R";
    for (int level = 1; level <= levels; ++level)
        path += "/" + levelName(level);
    return path;
}

} // namespace

class tst_TreeWalk : public QObject
{
    Q_OBJECT
private slots:
    // 1,500 levels under a low descriptor limit (also one below the walk's budget): every
    // entry visited once, files removed as they are met and folders deepest first through the
    // post-order callback, until the root is empty.
    void removesADeepTreeBottomUp_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("256 descriptors") << 256;
        QTest::newRow("48 descriptors") << 48;
    }
    void removesADeepTreeBottomUp()
    {
        QFETCH(int, limit);
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        Fd top(openDir(root));
        QCOMPARE(makeChain(top.get(), 1500).size(), 1501);
        DescriptorLimit lowered{rlim_t(limit)};
        QVERIFY(lowered.ok());

        struct Remover : TreeVisitor
        {
            int files = 0, folders = 0, removed = 0, deepest = 0, firstDoneDepth = -1;
            QList<int> errors;
            bool entry(const WalkEntry &e) override
            {
                deepest = std::max(deepest, e.folder.depth());
                if (e.kind != NodeKind::Folder) {
                    ++files;
                    if (!removeFileAt(e.dir(), e.name))
                        errors.append(errno);
                    return false;
                }
                ++folders;
                return true;
            }
            void folderDone(const FolderChain &parent, const char *name) override
            {
                if (firstDoneDepth < 0)
                    firstDoneDepth = parent.depth();
                removed += removeFolderAt(parent.fd(), name) ? 1 : 0;
            }
            void failed(const QByteArray &, int error) override { errors.append(error); }
        } remover;
        QVERIFY(walkTree(kWorkingFolder, root, remover));
        QCOMPARE(remover.errors, QList<int>());
        QCOMPARE(remover.files, 1501);
        QCOMPARE(remover.folders, 1500);
        QCOMPARE(remover.deepest, 1500);
        QCOMPARE(remover.firstDoneDepth, 1499);
        QCOMPARE(remover.removed, 1500);
        QList<FolderEntry> left;
        QVERIFY(listFolder(top, left));
        QVERIFY(left.isEmpty());
    }

    // Raw names, every kind reported as itself, links never followed (not even to a folder
    // outside the tree), a folder the visitor declines left unvisited, and each folder's
    // post-order call after all its entries.
    void visitsEveryEntryByItsBytes()
    {
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QByteArray root = nativePath(dir.path());
        const QByteArray away = nativePath(outside.path());
        Fd fd(openDir(root));
        QVERIFY(::mkdirat(fd.get(), "caf\xe9\xff", 0755) == 0);
        touchAt(fd.get(), "caf\xe9\xff/inner");
        QVERIFY(::mkdirat(fd.get(), ".hidden", 0755) == 0);
        QVERIFY(::mkdirat(fd.get(), ".hidden/deeper", 0755) == 0);
        touchAt(fd.get(), ".hidden/deeper/x");
        QVERIFY(::mkdirat(fd.get(), "declined", 0755) == 0);
        touchAt(fd.get(), "declined/unseen");
        touchAt(fd.get(), "file");
        QVERIFY(::mkfifoat(fd.get(), "pipe", 0600) == 0);
        touchAt(Fd(openDir(away)).get(), "outside-file");
        QVERIFY(::symlinkat(away.constData(), fd.get(), "link-out") == 0);

        Recorder recorder;
        QMap<QByteArray, NodeKind> kinds;
        recorder.onEntry = [&](const WalkEntry &e) {
            kinds.insert(e.path(), e.kind);
            return QByteArray(e.name) != "declined";
        };
        QVERIFY(walkTree(kWorkingFolder, root, recorder, shownAsR()));
        const QMap<QByteArray, NodeKind> expected = {
            {"R/caf\xe9\xff", NodeKind::Folder}, {"R/caf\xe9\xff/inner", NodeKind::File},
            {"R/.hidden", NodeKind::Folder}, {"R/.hidden/deeper", NodeKind::Folder},
            {"R/.hidden/deeper/x", NodeKind::File}, {"R/declined", NodeKind::Folder},
            {"R/file", NodeKind::File}, {"R/pipe", NodeKind::Other},
            {"R/link-out", NodeKind::Link}};
        QCOMPARE(kinds, expected);
        QCOMPARE(recorder.entries.size(), expected.size());
        QCOMPARE(recorder.failures.size(), 0);
        QCOMPARE(QSet<QByteArray>(recorder.done.begin(), recorder.done.end()),
                 QSet<QByteArray>({"R/caf\xe9\xff", "R/.hidden", "R/.hidden/deeper"}));
        QVERIFY(recorder.done.indexOf("R/.hidden/deeper") < recorder.done.indexOf("R/.hidden"));
        QVERIFY(recorder.entries.indexOf("R/.hidden/deeper/x") < recorder.entries.size());
    }

    // Permissions do not stop root: the walk runs in a child that gave up its privileges. The
    // locked folder is reported with the reason, and the walk goes on past it.
    void unreadableFolderReportedWalkGoesOn()
    {
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        Fd fd(openDir(root));
        QVERIFY(::fchmod(fd.get(), 0755) == 0);
        for (const char *folder : {"locked", "unsearchable", "unsearchable/sub", "open"})
            QVERIFY(::mkdirat(fd.get(), folder, 0755) == 0);
        touchAt(fd.get(), "locked/secret");
        touchAt(fd.get(), "unsearchable/listed");
        touchAt(fd.get(), "open/seen");
        QVERIFY(::fchmodat(fd.get(), "locked", 0, 0) == 0);
        QVERIFY(::fchmodat(fd.get(), "unsearchable", 0644, 0) == 0);   // listable only

        QByteArray report;
        const auto walk = [&] {
            Recorder recorder;
            walkTree(kWorkingFolder, root, recorder, shownAsR());
            QByteArrayList lines = recorder.entries;
            for (const auto &[path, error] : recorder.failures)
                lines.append("failed " + path + " " + QByteArray::number(error));
            std::sort(lines.begin(), lines.end());
            return lines.join('\n');
        };
        if (::geteuid() != 0) {
            report = walk();
        } else {
            int pipeFds[2];
            QVERIFY(::pipe(pipeFds) == 0);
            const pid_t child = ::fork();
            if (child == 0) {
                QByteArray text = "could not drop root";
                if (::setgid(65534) == 0 && ::setuid(65534) == 0)
                    text = walk();
                (void)!::write(pipeFds[1], text.constData(), size_t(text.size()));
                ::_exit(0);
            }
            ::close(pipeFds[1]);
            char buffer[4096];
            for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
                report.append(buffer, n);
            ::close(pipeFds[0]);
            ::waitpid(child, nullptr, 0);
        }
        ::fchmodat(fd.get(), "locked", 0755, 0);
        ::fchmodat(fd.get(), "unsearchable", 0755, 0);
        // The listable folder gives its names; what needs a search in it fails, entry by entry.
        QCOMPARE(report, QByteArray("R/locked\nR/open\nR/open/seen\nR/unsearchable\n"
                                    "R/unsearchable/listed\n"
                                    "failed R/locked " + QByteArray::number(EACCES) + "\n"
                                    "failed R/unsearchable/sub " + QByteArray::number(EACCES)));
    }

    // As root: a tmpfs, a bind mount of a folder of the tree, and a bind mount of the root
    // inside itself, under each policy.
    void mountPolicies_data()
    {
        QTest::addColumn<MountPolicy>("policy");
        QTest::addColumn<QByteArrayList>("visited");
        QTest::addColumn<QByteArrayList>("notVisited");
        QTest::addColumn<QByteArrayList>("skipped");
        QTest::addColumn<QByteArrayList>("failed");
        QTest::newRow("enter") << MountPolicy::Enter
                               << QByteArrayList{"R/a/file", "R/tmp/t", "R/bind/file", "R/loop"}
                               << QByteArrayList{"R/loop/a"} << QByteArrayList{}
                               << QByteArrayList{"R/loop"};
        QTest::newRow("skip") << MountPolicy::Skip << QByteArrayList{"R/a/file"}
                              << QByteArrayList{"R/tmp", "R/tmp/t", "R/bind", "R/loop"}
                              << QByteArrayList{"R/bind", "R/loop", "R/tmp"} << QByteArrayList{};
        // 'a' or 'bind', whichever comes first, is walked; the other is only listed.
        QTest::newRow("identity once") << MountPolicy::CountIdentityOnce
                                       << QByteArrayList{"R/a", "R/bind", "R/tmp/t", "R/loop"}
                                       << QByteArrayList{"R/loop/a"} << QByteArrayList{}
                                       << QByteArrayList{};
    }
    void mountPolicies()
    {
        QFETCH(MountPolicy, policy);
        QFETCH(QByteArrayList, visited);
        QFETCH(QByteArrayList, notVisited);
        QFETCH(QByteArrayList, skipped);
        QFETCH(QByteArrayList, failed);
        if (::geteuid() != 0)
            QSKIP("mounting needs root");
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        Fd fd(openDir(root));
        for (const char *folder : {"a", "tmp", "bind", "loop"})
            QVERIFY(::mkdirat(fd.get(), folder, 0755) == 0);
        touchAt(fd.get(), "a/file");
        Mount tmpfs = Mount::tmpfs(root + "/tmp");
        QVERIFY(tmpfs.ok());
        touchAt(fd.get(), "tmp/t");
        Mount bind = Mount::bind(root + "/a", root + "/bind");
        QVERIFY(bind.ok());
        Mount loop = Mount::bind(root, root + "/loop");
        QVERIFY(loop.ok());

        Recorder recorder;
        QVERIFY(walkTree(kWorkingFolder, root, recorder, shownAsR(policy)));
        for (const QByteArray &path : visited)
            QVERIFY2(recorder.entries.contains(path), path);
        for (const QByteArray &path : notVisited)
            QVERIFY2(!recorder.entries.contains(path), path);
        std::sort(recorder.skipped.begin(), recorder.skipped.end());
        QCOMPARE(recorder.skipped, skipped);
        QByteArrayList failures;
        for (const auto &[path, error] : recorder.failures) {
            QCOMPARE(error, ELOOP);
            failures.append(path);
        }
        QCOMPARE(failures, failed);
        if (policy == MountPolicy::CountIdentityOnce)
            QCOMPARE(recorder.entries.count("R/a/file") + recorder.entries.count("R/bind/file"), 1);
        // Folders in a mount are left through the folder the mount stands in.
        if (policy == MountPolicy::Enter)
            QVERIFY(recorder.done.contains("R/tmp"));
    }

    // 300 levels, at most 8 descriptors. Deep in the walk, level 100 is moved out of the tree
    // (to a folder holding a file the walk must never meet), and in the second case its parent
    // is renamed too. What was already entered is finished, nothing outside is listed, a
    // folder no longer under its name is reported instead of handed over for removal, and the
    // rest of the tree is walked.
    void treeMovedUnderTheWalk_data()
    {
        QTest::addColumn<bool>("renameParent");
        QTest::addColumn<QByteArrayList>("failed");
        QTest::addColumn<int>("firstMissingF");
        QTest::newRow("branch moved out") << false << QByteArrayList{chainPath(100)} << -1;
        QTest::newRow("parent renamed too") << true << QByteArrayList{chainPath(99)} << 99;
    }
    void treeMovedUnderTheWalk()
    {
        QFETCH(bool, renameParent);
        QFETCH(QByteArrayList, failed);
        QFETCH(int, firstMissingF);
        QTemporaryDir dir;
        const QByteArray base = nativePath(dir.path());
        QVERIFY(::mkdir((base + "/tree").constData(), 0755) == 0);
        QVERIFY(::mkdir((base + "/outside").constData(), 0755) == 0);
        touchAt(Fd(openDir(base + "/outside")).get(), "marker");
        Fd treeFd(openDir(base + "/tree"));
        QCOMPARE(makeChain(treeFd.get(), 300).size(), 301);
        const QByteArray d99 = base + "/tree" + chainPath(99).mid(1);

        Recorder recorder;
        bool moved = false;
        recorder.onEntry = [&](const WalkEntry &e) {
            if (!moved && e.folder.depth() == 250) {
                moved = true;
                [&] {
                    QVERIFY(::rename((d99 + "/d100").constData(), (base + "/outside/d100").constData()) == 0);
                    if (renameParent)
                        QVERIFY(::rename(d99.constData(), (d99 + "b").constData()) == 0);
                }();
            }
            return true;
        };
        WalkOptions options = shownAsR();
        options.maxOpen = 8;
        QVERIFY(walkTree(kWorkingFolder, base + "/tree", recorder, options));
        QVERIFY(moved);
        QByteArrayList failures;
        for (const auto &[path, error] : recorder.failures) {
            QCOMPARE(error, ESTALE);
            failures.append(path);
        }
        QCOMPARE(failures, failed);
        for (const QByteArray &path : recorder.entries)
            QVERIFY2(!path.endsWith("/marker"), path);
        QVERIFY(!recorder.done.contains(chainPath(100)));
        QCOMPARE(recorder.done.contains(chainPath(99)), !renameParent);
        QVERIFY(recorder.done.contains(chainPath(98)));
        for (int level = 0; level <= 300; ++level) {
            const QByteArray f = chainPath(level) + "/f";
            if (level != firstMissingF)
                QVERIFY2(recorder.entries.contains(f), f);
            QVERIFY2(recorder.entries.count(f) <= 1, f);
        }
    }

    // The flag stops the walk between two entries; nothing more is visited or finished.
    void cancelStopsBetweenEntries()
    {
        QTemporaryDir dir;
        Fd top(openDir(nativePath(dir.path())));
        QCOMPARE(makeChain(top.get(), 50).size(), 51);
        std::atomic<bool> cancel{false};
        Recorder recorder;
        recorder.onEntry = [&](const WalkEntry &) {
            if (recorder.entries.size() == 10)
                cancel = true;
            return true;
        };
        WalkOptions options = shownAsR();
        options.cancel = &cancel;
        QVERIFY(walkTree(top.get(), ".", recorder, options));
        QCOMPARE(recorder.entries.size(), 10);
        QVERIFY(recorder.done.isEmpty());
    }

    void rootMustBeAFolder()
    {
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        QVERIFY(::symlink(root.constData(), (root + "/link").constData()) == 0);
        Recorder recorder;
        QVERIFY(!walkTree(kWorkingFolder, root + "/missing", recorder));
        QCOMPARE(errno, ENOENT);
        QVERIFY(!walkTree(kWorkingFolder, root + "/link", recorder));
        WalkOptions follow;
        follow.followRootLink = true;
        QVERIFY(walkTree(kWorkingFolder, root + "/link", recorder, follow));
        QCOMPARE(recorder.entries, QByteArrayList{root + "/link/link"});
    }
};

RV_TEST_MAIN_CORE(tst_TreeWalk)
#include "tst_treewalk.moc"

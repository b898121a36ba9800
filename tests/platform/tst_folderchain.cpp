// The chain of open folders: any depth within a few descriptors, links refused, a tree moved
// under the walk never followed out, and the mount-root test it relies on.
#include "DeepTree.h"
#include "DirReader.h"
#include "FolderChain.h"
#include "TestEnv.h"

#include <QTemporaryDir>

#include <cerrno>

using namespace rv::platform;
using namespace deeptree;

class tst_FolderChain : public QObject
{
    Q_OBJECT
private slots:
    // 1,500 levels under a low descriptor limit: down and back up, each folder the one that
    // was created there, never more than the chain's budget open. Under a limit lower than
    // the budget, the chain gives up descriptors instead of failing.
    void walksDeeperThanTheDescriptorLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("withStatus");   // entered with the status, or left to the chain
        QTest::newRow("budget within the limit") << 256 << true;
        QTest::newRow("limit below the budget") << 48 << true;
        QTest::newRow("status read by the chain") << 256 << false;
    }
    void walksDeeperThanTheDescriptorLimit()
    {
        QFETCH(int, limit);
        QFETCH(bool, withStatus);
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        Fd top(openDir(root));
        const QList<NodeStat> stats = makeChain(top.get(), 1500);
        QCOMPARE(stats.size(), 1501);
        DescriptorLimit lowered{rlim_t(limit)};
        QVERIFY(lowered.ok());

        FolderChain chain(64);
        QVERIFY(chain.openRoot(kWorkingFolder, root));
        QCOMPARE(chain.depth(), 0);
        for (int level = 1; level <= 1500; ++level) {
            if (withStatus) {
                QVERIFY2(chain.enter(levelName(level)), qPrintable(errorText(errno)));
            } else {
                Fd sub(chain.openSubfolder(levelName(level).constData()));
                QVERIFY2(sub.isValid(), qPrintable(errorText(errno)));
                chain.enterOpened(levelName(level).constData(), std::move(sub));
            }
            QVERIFY(chain.openCount() <= 64);
            // Asked now and then only, so that most levels are closed before their status
            // was ever read.
            if (withStatus || level % 100 == 0)
                QVERIFY(chain.current().sameNode(stats[level]));
        }
        QCOMPARE(chain.depth(), 1500);
        NodeStat file;
        QVERIFY(statAt(chain.fd(), "f", file) && file.isFile());
        QVERIFY(chain.path().startsWith(root + "/d1/d2/"));
        QVERIFY(chain.path().endsWith("/d1499/d1500"));
        for (int level = 1499; level >= 0; --level) {
            QVERIFY2(chain.leave(), qPrintable(errorText(errno)));
            QCOMPARE(chain.depth(), level);
            QVERIFY(chain.current().sameNode(stats[level]));
            NodeStat self;
            QVERIFY(statOf(chain.fd(), self) && self.sameNode(stats[level]));
            QVERIFY(chain.openCount() <= 64);
        }
        QVERIFY(!chain.leave());
        QCOMPARE(errno, EINVAL);
        // The chain starts again from another root with the links it already has.
        QVERIFY(chain.openRoot(top.get(), "d1"));
        QVERIFY(chain.current().sameNode(stats[1]));
        QCOMPARE(chain.openCount(), 1);
    }

    // A subfolder of a level whose descriptor the chain gave up: reached again by its names,
    // only while that level is still the folder that was entered; the chain stays as it was.
    void opensASubfolderOfAClosedLevel()
    {
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        Fd top(openDir(root));
        const QList<NodeStat> stats = makeChain(top.get(), 12);
        QCOMPARE(stats.size(), 13);
        FolderChain chain(4);
        QVERIFY(chain.openRoot(kWorkingFolder, root));
        for (int level = 1; level <= 12; ++level)
            QVERIFY(chain.enter(levelName(level)));
        const int open = chain.openCount();
        for (int level = 0; level < 12; ++level) {
            const Fd sub(chain.openSubfolderOf(level, levelName(level + 1).constData()));
            NodeStat st;
            QVERIFY2(sub.isValid() && statOf(sub.get(), st) && st.sameNode(stats[level + 1]),
                     qPrintable(QString::number(level)));
        }
        QCOMPARE(chain.openCount(), open);
        QCOMPARE(chain.depth(), 12);
        QVERIFY(!chain.openSubfolderOf(13, "f").isValid());
        QCOMPARE(errno, EINVAL);
        // Level 3 moved away, another folder put under its name: not followed.
        const QByteArray d2 = root + "/d1/d2";
        QVERIFY(::rename((d2 + "/d3").constData(), (root + "/moved").constData()) == 0);
        QVERIFY(::mkdir((d2 + "/d3").constData(), 0755) == 0);
        QVERIFY(::mkdir((d2 + "/d3/d4").constData(), 0755) == 0);
        QVERIFY(!chain.openSubfolderOf(3, "d4").isValid());
        QCOMPARE(errno, ESTALE);
        QVERIFY(chain.openSubfolderOf(2, "d3").isValid());   // the new d3 is a subfolder like any
    }

    void entersOnlyFolders_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QList<int>>("errors");
        QTest::newRow("link to a folder") << QByteArray("link") << QList<int>{ELOOP, ENOTDIR};
        QTest::newRow("file") << QByteArray("file") << QList<int>{ENOTDIR};
        QTest::newRow("missing") << QByteArray("missing") << QList<int>{ENOENT};
        QTest::newRow("name not UTF-8") << QByteArray("sub\xff\xfe") << QList<int>{};
    }
    void entersOnlyFolders()
    {
        QFETCH(QByteArray, name);
        QFETCH(QList<int>, errors);
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QByteArray root = nativePath(dir.path());
        Fd fd(openDir(root));
        QVERIFY(::mkdirat(fd.get(), "sub\xff\xfe", 0755) == 0);
        QVERIFY(::symlinkat(nativePath(outside.path()).constData(), fd.get(), "link") == 0);
        touchAt(fd.get(), "file");

        FolderChain chain;
        QVERIFY(chain.openRoot(kWorkingFolder, root));
        const bool entered = chain.enter(name);
        QCOMPARE(entered, errors.isEmpty());
        if (!entered) {
            QVERIFY2(errors.contains(errno), qPrintable(errorText(errno)));
            QCOMPARE(chain.depth(), 0);
            QVERIFY(chain.fd() >= 0);
        } else {
            QCOMPARE(chain.path(), root + "/" + name);
        }
    }

    // A link given as the root is opened only when the caller says it names what the user
    // looks at.
    void rootLinkFollowedOnlyWhenAsked()
    {
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        QVERIFY(::mkdir((root + "/target").constData(), 0755) == 0);
        QVERIFY(::symlink("target", (root + "/link").constData()) == 0);
        FolderChain chain;
        QVERIFY(!chain.openRoot(kWorkingFolder, root + "/link"));
        QCOMPARE(chain.depth(), -1);
        QCOMPARE(chain.fd(), -1);
        QVERIFY(!chain.enter("x"));
        QVERIFY(chain.openRoot(kWorkingFolder, root + "/link", true));
        NodeStat target;
        QVERIFY(statPath(root + "/target", target));
        QVERIFY(chain.current().sameNode(target));
    }

    // While the chain is 200 levels deep with most of it closed, level 50 is moved out of the
    // tree, and level 49 is then left alone, renamed, or replaced by another folder of the
    // same name. Climbing back never lands in the folder outside; a level that is no longer
    // in its place is reported lost (ESTALE) and the chain goes on from its parent.
    void treeMovedUnderTheChain_data()
    {
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<int>("lostLevel");
        QTest::newRow("branch moved out") << QByteArray() << -1;
        QTest::newRow("its parent renamed") << QByteArray("rename") << 49;
        QTest::newRow("its parent replaced") << QByteArray("replace") << 49;
    }
    void treeMovedUnderTheChain()
    {
        QFETCH(QByteArray, change);
        QFETCH(int, lostLevel);
        QTemporaryDir dir;
        const QByteArray base = nativePath(dir.path());
        QVERIFY(::mkdir((base + "/tree").constData(), 0755) == 0);
        QVERIFY(::mkdir((base + "/outside").constData(), 0755) == 0);
        Fd treeFd(openDir(base + "/tree"));
        const QList<NodeStat> stats = makeChain(treeFd.get(), 200);
        QCOMPARE(stats.size(), 201);

        FolderChain chain(8);
        QVERIFY(chain.openRoot(kWorkingFolder, base + "/tree"));
        for (int level = 1; level <= 200; ++level)
            QVERIFY(chain.enter(levelName(level)));
        QByteArray d48 = base + "/tree";
        for (int level = 1; level <= 48; ++level)
            d48 += "/" + levelName(level);
        QVERIFY(::rename((d48 + "/d49/d50").constData(), (base + "/outside/d50").constData()) == 0);
        if (change == "rename") {
            QVERIFY(::rename((d48 + "/d49").constData(), (d48 + "/d49b").constData()) == 0);
        } else if (change == "replace") {
            QVERIFY(::rename((d48 + "/d49").constData(), (base + "/outside/d49").constData()) == 0);
            QVERIFY(::mkdir((d48 + "/d49").constData(), 0755) == 0);
        }

        for (int level = 199; level >= 0; --level) {
            const bool left = chain.leave();
            QCOMPARE(chain.depth(), level);
            if (level == lostLevel) {
                QVERIFY(!left);
                QCOMPARE(errno, ESTALE);
                QCOMPARE(chain.fd(), -1);
                QVERIFY(!chain.enter("anything"));
                QCOMPARE(errno, ESTALE);
                continue;
            }
            QVERIFY2(left, qPrintable(QByteArray::number(level) + ": " + errorText(errno).toUtf8()));
            NodeStat self;
            QVERIFY(statOf(chain.fd(), self) && self.sameNode(stats[level]));
            QVERIFY(chain.openCount() <= 8);
        }
    }

    // The mount-root test itself: another filesystem and a bind mount of a folder of the same
    // filesystem are mount roots; a plain folder and a link (even to a mount) are not.
    void mountRoots_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("mountRoot");
        QTest::newRow("plain folder") << QByteArray("plain") << false;
        QTest::newRow("link to a mount") << QByteArray("link") << false;
        QTest::newRow("tmpfs") << QByteArray("tmpfs") << true;
        QTest::newRow("bind mount") << QByteArray("bind") << true;
    }
    void mountRoots()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, mountRoot);
        if (::geteuid() != 0)
            QSKIP("mounting needs root");
        QTemporaryDir dir;
        const QByteArray root = nativePath(dir.path());
        for (const char *folder : {"/plain", "/tmpfs", "/bind"})
            QVERIFY(::mkdir((root + folder).constData(), 0755) == 0);
        QVERIFY(::symlink("tmpfs", (root + "/link").constData()) == 0);
        Mount tmpfs = Mount::tmpfs(root + "/tmpfs");
        QVERIFY(tmpfs.ok());
        Mount bind = Mount::bind(root + "/plain", root + "/bind");
        QVERIFY(bind.ok());

        FolderChain chain;
        QVERIFY(chain.openRoot(kWorkingFolder, root));
        QCOMPARE(isMountRootAt(chain.fd(), name.constData(), chain.current().device), mountRoot);
        QCOMPARE(errno, 0);
        QCOMPARE(isMountRootIn(chain, name.constData()), mountRoot);
        if (name != "link") {
            Fd opened(openDirAt(chain.fd(), name.constData()));
            QCOMPARE(isMountRootFd(opened.get(), chain.current().device), mountRoot);
            // Through the chain, and back out of the mount to the folder it is mounted in.
            QVERIFY(chain.enter(name));
            QVERIFY(chain.leave());
            QCOMPARE(chain.depth(), 0);
        }
        QVERIFY(!isMountRootIn(chain, "missing"));
        QCOMPARE(errno, ENOENT);
    }
};

RV_TEST_MAIN_CORE(tst_FolderChain)
#include "tst_folderchain.moc"

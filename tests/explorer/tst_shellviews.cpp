// Tree, combo, link and notifier: one folder everywhere, history, loops, change events.
#include "DirReader.h"
#include "Fixture.h"
#include "FolderTreeModel.h"
#include "RVShellLink.h"
#include "RVShellNotifier.h"
#include "ShellCombo.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "ShellTree.h"
#include "PoolBlocker.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace rv::platform;

Q_DECLARE_METATYPE(RVShellNotifier::Kind)

namespace {

// The index of 'path', once the branches on the way are read.
QModelIndex reach(FolderTreeModel &model, const QByteArray &path)
{
    QSignalSpy reached(&model, &FolderTreeModel::pathReached);
    const QModelIndex index = model.reachPath(path);
    if (!model.isReaching(path))
        return index;
    if (!reached.wait(5000))
        return {};
    return reached.last().at(1).value<QModelIndex>();
}

// Lets every late background job end and post what it posts.
void drainBackgroundJobs()
{
    QTRY_COMPARE(backgroundPool()->activeThreadCount(), 0);
    QCoreApplication::sendPostedEvents();
}

} // namespace

class tst_ShellViews : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        m_root = nativePath(m_dir->path());
    }

    void linkKeepsViewsOnOneFolderWithHistory()
    {
        fixture::make(m_root, {"a/", "a/inner/", "b/", "f:1"});
        ShellTree tree;
        ShellList list;
        ShellCombo combo;
        RVShellLink link;
        link.setTree(&tree);
        link.setList(&list);
        link.setCombo(&combo);
        QSignalSpy changed(&link, &RVShellLink::folderChanged);

        const auto isShown = [&](const QByteArray &path) {
            return link.currentFolderNative() == path && tree.selectedPath() == path
                   && list.folderNative() == path && combo.currentText() == displayName(path);
        };
        // The tree reads the branches on the way in the background and follows.
        QVERIFY(link.navigate(m_dir->path()));
        QTRY_VERIFY(isShown(m_root));
        QVERIFY(!link.canGoBack());

        // Typing a path and Enter in the combo goes there ("." and ".." resolved).
        combo.lineEdit()->setText(m_dir->path() + QStringLiteral("/b/../a"));
        QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(isShown(joinPath(m_root, "a")));

        // Choosing a folder in the tree goes there too.
        tree.setCurrentIndex(reach(*tree.treeModel(), joinPath(m_root, "a/inner")));
        QTRY_VERIFY(isShown(joinPath(m_root, "a/inner")));
        QCOMPARE(changed.count(), 3);

        QVERIFY(link.back());
        QTRY_VERIFY(isShown(joinPath(m_root, "a")));
        QVERIFY(link.back());
        QTRY_VERIFY(isShown(m_root));
        QVERIFY(!link.canGoBack());
        QVERIFY(link.forward());
        QTRY_VERIFY(isShown(joinPath(m_root, "a")));
        QVERIFY(link.canGoForward());
        // A new place drops the forward history.
        QVERIFY(link.navigateNative(joinPath(m_root, "b")));
        QTRY_VERIFY(isShown(joinPath(m_root, "b")));
        QVERIFY(!link.canGoForward());
    }

    void linkRefusesWhatIsNotAFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << QStringLiteral("/nothing") << ENOENT;
        QTest::newRow("through a file") << QStringLiteral("/f/sub") << ENOTDIR;
        QTest::newRow("relative") << QStringLiteral("relative/path") << 0;
    }
    void linkRefusesWhatIsNotAFolder()
    {
        QFETCH(QString, typed);
        QFETCH(int, error);
        fixture::make(m_root, {"f:1"});
        ShellCombo combo;
        RVShellLink link;
        link.setCombo(&combo);
        QVERIFY(link.navigate(m_dir->path()));
        QTRY_COMPARE(link.currentFolderNative(), m_root);
        QSignalSpy refused(&link, &RVShellLink::typedPathRefused);
        const QString path = typed.startsWith(QLatin1Char('/')) ? m_dir->path() + typed : typed;
        combo.lineEdit()->setText(path);
        QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!refused.isEmpty());
        QCOMPARE(refused.last().value(1).toInt(), error);
        QCOMPARE(link.currentFolderNative(), m_root);
        // The text stays for correction.
        QCOMPARE(combo.currentText(), path);
    }

    void treeStartsAtTheVolumesAndStopsLinkLoops()
    {
        fixture::make(m_root, {"sub/", ".hidden/", "file:1", "sub/up->..", "sub/self->."});
        FolderTreeModel model;
        QVERIFY(model.rowCount() >= 1);
        QCOMPARE(model.data(model.indexForPath("/")).toString(), QStringLiteral("/"));

        const QModelIndex root = reach(model, m_root);
        QVERIFY(root.isValid());
        model.fetchMore(root);   // what the view does when the branch opens
        QTRY_COMPARE(model.rowCount(root), 2);   // folders only, hidden ones included
        QCOMPARE(model.data(model.index(0, 0, root)).toString(), QStringLiteral(".hidden"));
        const QModelIndex up = reach(model, joinPath(m_root, "sub/up"));
        QVERIFY(up.isValid());
        // The link leads back to an ancestor: it shows no branch of its own.
        model.fetchMore(up);
        QTRY_VERIFY(!model.isReading(up));
        QCOMPARE(model.rowCount(up), 0);
        QVERIFY(!model.hasChildren(up));
        const QModelIndex self = reach(model, joinPath(m_root, "sub/self"));
        model.fetchMore(self);
        QTRY_VERIFY(!model.isReading(self));
        QCOMPARE(model.rowCount(self), 0);
        QVERIFY(!reach(model, joinPath(m_root, "file")).isValid());
        QVERIFY(!reach(model, joinPath(m_root, "missing/deeper")).isValid());
    }

    // Expanding a branch whose read cannot run yet (as on a share that stopped answering)
    // returns at once; the rows come when the read ends.
    void treeReadsABranchInTheBackground()
    {
        fixture::make(m_root, {"a/", "b/", "f:1"});
        FolderTreeModel model;
        const QPersistentModelIndex root = reach(model, m_root);
        QVERIFY(root.isValid());
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        {
            PoolBlocker blocker;
            QElapsedTimer timer;
            timer.start();
            model.fetchMore(root);
            QVERIFY(timer.elapsed() < 1000);
            QVERIFY(model.isReading(root));
            QVERIFY(model.hasChildren(root));   // the expander stays while it reads
            QVERIFY(!model.canFetchMore(root));
            QCOMPARE(model.rowCount(root), 0);
        }
        QTRY_COMPARE(model.rowCount(root), 2);
        QCOMPARE(inserted.count(), 1);
        QVERIFY(!model.isReading(root));
    }

    void treeRefreshKeepsBranches()
    {
        fixture::make(m_root, {"a/", "a/x/"});
        FolderTreeModel model;
        const QPersistentModelIndex a = reach(model, joinPath(m_root, "a"));
        model.fetchMore(a);
        QTRY_COMPARE(model.rowCount(a), 1);
        fixture::make(m_root, {"a/y/", "b/"});
        model.refreshAll();
        QTRY_VERIFY(!model.isBusy());
        QCOMPARE(model.indexForPath(joinPath(m_root, "a")), QModelIndex(a));
        QCOMPARE(model.rowCount(a), 2);
        QCOMPARE(model.rowCount(model.indexForPath(m_root)), 2);
    }

    // A new folder is selected and opened for editing once the refresh has read it, as the
    // window does after creating one; renaming it keeps it selected under its new name.
    void treeSelectsANewFolderOnceReadAndRenamesInPlace()
    {
        fixture::make(m_root, {"a/", "c/"});
        ShellTree tree;
        tree.show();
        tree.selectPath(joinPath(m_root, "a"));
        QTRY_COMPARE(tree.selectedPath(), joinPath(m_root, "a"));
        fixture::make(m_root, {"b/"});
        tree.refresh();
        tree.selectPath(joinPath(m_root, "b"), true);
        QTRY_COMPARE(tree.selectedPath(), joinPath(m_root, "b"));
        QVERIFY(tree.isEditing());

        QSignalSpy selected(&tree, &ShellTree::folderSelected);
        FolderTreeModel *model = tree.treeModel();
        QVERIFY(model->setData(tree.currentIndex(), QStringLiteral("d")));
        QTRY_COMPARE(tree.selectedPath(), joinPath(m_root, "d"));   // renamed in the background
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(1).toByteArray(), joinPath(m_root, "d"));
        const QModelIndex parent = model->indexForPath(m_root);
        QCOMPARE(model->data(model->index(2, 0, parent)).toString(), QStringLiteral("d"));
        QVERIFY(fixture::exists(joinPath(m_root, "d")));
    }

    // An object of the window that started a background read goes while the read has not
    // run (its folder on a mount that does not answer): it goes at once, and the read, when
    // it ends, posts nothing into it.
    void readersGoWithoutWaitingForTheirReads_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("tree") << QStringLiteral("tree");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("notifier") << QStringLiteral("notifier");
        QTest::newRow("link") << QStringLiteral("link");
    }
    void readersGoWithoutWaitingForTheirReads()
    {
        QFETCH(QString, reader);
        fixture::make(m_root, {"a/", "f:1"});
        PoolBlocker blocker;
        blocker.releaseWithin(3000);
        QElapsedTimer timer;
        timer.start();
        if (reader == QLatin1String("tree")) {
            FolderTreeModel model;
            QVERIFY(!model.reachPath(m_root).isValid());
            QVERIFY(model.isBusy());
        } else if (reader == QLatin1String("list")) {
            ShellListModel model;
            model.setFolderNative(m_root);
            QVERIFY(model.isLoading());
        } else if (reader == QLatin1String("link")) {
            // A click on a folder: the link asks whether it is one in the background.
            RVShellLink link;
            QVERIFY(link.navigateNative(joinPath(m_root, "a")));
            QVERIFY(link.currentFolderNative().isEmpty());
        } else {
            RVShellNotifier notifier;
            QVERIFY(notifier.watchFolder(m_dir->path()));
        }
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        blocker.release();
        drainBackgroundJobs();
    }

    // A rename typed in the list or the tree is done on the background pool: held there (its
    // folder on a mount that does not answer), the edit still returns at once; the view takes
    // the new name when it is done.
    void renamesDoNotHoldTheWindow_data()
    {
        QTest::addColumn<bool>("inTree");
        QTest::newRow("list") << false;
        QTest::newRow("tree") << true;
    }
    void renamesDoNotHoldTheWindow()
    {
        QFETCH(bool, inTree);
        fixture::make(m_root, {"a/", "b/"});
        ShellListModel list;
        FolderTreeModel tree;
        QPersistentModelIndex index;   // the tree moves the row to where the new name sorts
        if (inTree) {
            index = reach(tree, joinPath(m_root, "a"));
        } else {
            list.setFolderNative(m_root);
            QTRY_VERIFY(!list.isLoading());
            index = list.index(list.rowOfName("a"), 0);
        }
        QVERIFY(index.isValid());
        QAbstractItemModel *model = inTree ? static_cast<QAbstractItemModel *>(&tree) : &list;
        PoolBlocker blocker;
        blocker.releaseWithin(3000);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(model->setData(index, QStringLiteral("z")));
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(fixture::exists(joinPath(m_root, "a")));   // not done on this thread
        blocker.release();
        QTRY_VERIFY(fixture::exists(joinPath(m_root, "z")));
        QVERIFY(!fixture::exists(joinPath(m_root, "a")));
        QTRY_COMPARE(index.data().toString(), QStringLiteral("z"));
    }

    void notifierReportsChanges()
    {
        fixture::make(m_root, {"old:1", "gone:1"});
        RVShellNotifier notifier;
        QVERIFY(notifier.watchFolder(m_dir->path()));
        QSignalSpy spy(&notifier, &RVShellNotifier::change);
        fixture::make(m_root, {"created:1", "newdir/"});
        QVERIFY(::rename(joinPath(m_root, "old").constData(), joinPath(m_root, "renamed").constData()) == 0);
        QVERIFY(::unlink(joinPath(m_root, "gone").constData()) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 4, 1000);   // within a second

        QSet<QString> seen;
        for (const QList<QVariant> &event : spy)
            seen.insert(QStringLiteral("%1 %2 %3").arg(int(event.at(0).value<RVShellNotifier::Kind>()))
                            .arg(event.at(1).toString().mid(m_dir->path().size()), event.at(2).toString().mid(m_dir->path().size())));
        QVERIFY2(seen.contains(QStringLiteral("3 /created ")), qPrintable(QStringList(seen.begin(), seen.end()).join(',')));
        QVERIFY(seen.contains(QStringLiteral("12 /newdir ")));
        QVERIFY(seen.contains(QStringLiteral("5 /old /renamed")));
        QVERIFY(seen.contains(QStringLiteral("4 /gone ")));
    }

    void notifierStopsWhenAsked()
    {
        RVShellNotifier notifier;
        QVERIFY(notifier.watchFolder(m_dir->path()));
        QVERIFY(notifier.isWatched(m_dir->path()));
        notifier.unwatchFolder(m_dir->path());
        QVERIFY(!notifier.isWatched(m_dir->path()));
        // A folder that cannot be read is dropped, without an event.
        const QString missing = m_dir->path() + QStringLiteral("/missing");
        QVERIFY(notifier.watchFolder(missing));
        QTRY_VERIFY(!notifier.isWatched(missing));
        // Changes in the unwatched folder say nothing; those of a watched one come through.
        fixture::make(m_root, {"sub/"});
        const QString sub = m_dir->path() + QStringLiteral("/sub");
        QVERIFY(notifier.watchFolder(sub));
        QSignalSpy spy(&notifier, &RVShellNotifier::change);
        fixture::make(m_root, {"x:1", "sub/y:1"});
        QVERIFY(spy.wait(5000));
        QTRY_VERIFY(!spy.isEmpty());
        for (const QList<QVariant> &event : std::as_const(spy))
            QVERIFY2(event.at(1).toString().startsWith(sub + QLatin1Char('/')), qPrintable(event.at(1).toString()));
    }

    // The notifier reads on background threads: when they are all held (a dead share holds
    // them so), watchFolder() returns after its short wait; the reading runs once a thread is
    // free, and changes after it are reported.
    void notifierReadsOffTheWindowsThread()
    {
        fixture::make(m_root, {"old:1"});
        RVShellNotifier notifier;
        QSignalSpy spy(&notifier, &RVShellNotifier::change);
        {
            PoolBlocker blocker;
            QElapsedTimer timer;
            timer.start();
            QVERIFY(notifier.watchFolder(m_dir->path()));
            QVERIFY(timer.elapsed() < 1000);
            QVERIFY(notifier.isWatched(m_dir->path()));
        }
        drainBackgroundJobs();
        QVERIFY(notifier.isWatched(m_dir->path()));
        fixture::make(m_root, {"new:1"});
        QTRY_VERIFY(!spy.isEmpty());
        QCOMPARE(spy.at(0).at(0).value<RVShellNotifier::Kind>(), RVShellNotifier::FileCreated);
        QCOMPARE(spy.at(0).at(1).toString(), m_dir->path() + QStringLiteral("/new"));
    }

    // What the window does with a change: a file created in the shown folder appears.
    void createdFileAppearsInTheList()
    {
        ShellList list;
        RVShellNotifier notifier;
        list.setFolderNative(m_root);
        QVERIFY(QSignalSpy(list.listModel(), &ShellListModel::populated).wait(5000));
        notifier.watchFolder(m_dir->path());
        connect(&notifier, &RVShellNotifier::change, &list, [&](RVShellNotifier::Kind, const QString &path) {
            if (path.section(QLatin1Char('/'), 0, -2) == list.folder())
                list.refresh();
        });
        fixture::make(m_root, {"from-a-shell:1"});
        QTRY_COMPARE_WITH_TIMEOUT(list.itemCount(), 1, 1000);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_root;
};

RV_TEST_MAIN(tst_ShellViews)
#include "tst_shellviews.moc"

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
#include "TestEnv.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace rv::platform;

Q_DECLARE_METATYPE(RVShellNotifier::Kind)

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
        QVERIFY(link.navigate(m_dir->path()));
        QVERIFY(isShown(m_root));
        QVERIFY(!link.canGoBack());

        // Typing a path and Enter in the combo goes there ("." and ".." resolved).
        combo.lineEdit()->setText(m_dir->path() + QStringLiteral("/b/../a"));
        QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
        QVERIFY(isShown(joinPath(m_root, "a")));

        // Choosing a folder in the tree goes there too.
        tree.setCurrentIndex(tree.treeModel()->indexForPath(joinPath(m_root, "a/inner")));
        QVERIFY(isShown(joinPath(m_root, "a/inner")));
        QCOMPARE(changed.count(), 3);

        QVERIFY(link.back());
        QVERIFY(isShown(joinPath(m_root, "a")));
        QVERIFY(link.back());
        QVERIFY(isShown(m_root));
        QVERIFY(!link.canGoBack());
        QVERIFY(link.forward());
        QVERIFY(isShown(joinPath(m_root, "a")));
        QVERIFY(link.canGoForward());
        // A new place drops the forward history.
        QVERIFY(link.navigateNative(joinPath(m_root, "b")));
        QVERIFY(!link.canGoForward());
    }

    void linkRefusesWhatIsNotAFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("file") << QStringLiteral("/f");
        QTest::newRow("missing") << QStringLiteral("/nothing");
        QTest::newRow("relative") << QStringLiteral("relative/path");
    }
    void linkRefusesWhatIsNotAFolder()
    {
        QFETCH(QString, typed);
        fixture::make(m_root, {"f:1"});
        ShellCombo combo;
        RVShellLink link;
        link.setCombo(&combo);
        QVERIFY(link.navigate(m_dir->path()));
        QSignalSpy failed(&link, &RVShellLink::navigationFailed);
        const QString path = typed.startsWith(QLatin1Char('/')) ? m_dir->path() + typed : typed;
        combo.lineEdit()->setText(path);
        QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(link.currentFolderNative(), m_root);
        QCOMPARE(combo.currentText(), m_dir->path());
    }

    void treeStartsAtTheVolumesAndStopsLinkLoops()
    {
        fixture::make(m_root, {"sub/", ".hidden/", "file:1", "sub/up->..", "sub/self->."});
        FolderTreeModel model;
        QVERIFY(model.rowCount() >= 1);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("/"));

        const QModelIndex root = model.indexForPath(m_root);
        QVERIFY(root.isValid());
        model.fetchMore(root);   // what the view does when the branch opens
        QCOMPARE(model.rowCount(root), 2);   // folders only, hidden ones included
        QCOMPARE(model.data(model.index(0, 0, root)).toString(), QStringLiteral(".hidden"));
        const QModelIndex up = model.indexForPath(joinPath(m_root, "sub/up"));
        QVERIFY(up.isValid());
        // The link leads back to an ancestor: it shows no branch of its own.
        model.fetchMore(up);
        QCOMPARE(model.rowCount(up), 0);
        QVERIFY(!model.hasChildren(up));
        const QModelIndex self = model.indexForPath(joinPath(m_root, "sub/self"));
        model.fetchMore(self);
        QCOMPARE(model.rowCount(self), 0);
    }

    void treeRefreshKeepsBranches()
    {
        fixture::make(m_root, {"a/", "a/x/"});
        FolderTreeModel model;
        const QModelIndex a = model.indexForPath(joinPath(m_root, "a"));
        model.fetchMore(a);
        QCOMPARE(model.rowCount(a), 1);
        fixture::make(m_root, {"a/y/", "b/"});
        model.refreshAll();
        const QModelIndex again = model.indexForPath(joinPath(m_root, "a"));
        QCOMPARE(model.rowCount(again), 2);
        QCOMPARE(model.rowCount(model.indexForPath(m_root)), 2);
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
        QSignalSpy spy(&notifier, &RVShellNotifier::change);
        fixture::make(m_root, {"x:1"});
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!notifier.watchFolder(m_dir->path() + QStringLiteral("/missing")));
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

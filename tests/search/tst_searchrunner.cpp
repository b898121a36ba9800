// The hand-over of results to the window's thread: in slices, the end notice after the last
// one, a stop that delivers everything before it returns, no result of an earlier search
// reaching a later one.
#include "SearchRunner.h"
#include "TestEnv.h"
#include "TreeFixture.h"

#include <QSignalSpy>

class tst_SearchRunner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void slicesThenOneEndNotice();
    void stopDeliversEverythingFirst();
    void newSearchGetsOnlyItsOwnResults();

private:
    QTemporaryDir m_dir;
    QString m_big, m_small;
    static constexpr int kBigFiles = 12000;
};

void tst_SearchRunner::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QList<QByteArray> big;
    for (int i = 0; i < kBigFiles; ++i)
        big.append("d" + QByteArray::number(i % 3) + "/f" + QByteArray::number(i) + ".dat");
    m_big = m_dir.filePath(QStringLiteral("big"));
    m_small = m_dir.filePath(QStringLiteral("small"));
    QVERIFY(rvtest::makeTree(m_big, big));
    QVERIFY(rvtest::makeTree(m_small, {"a.dat", "b.dat", "c/"}));
}

void tst_SearchRunner::slicesThenOneEndNotice()
{
    SearchRunner runner;
    // One hand-over from the workers at the end: the whole folder arrives as one batch.
    runner.setHandoverInterval(std::chrono::hours(1));
    size_t rows = 0, largest = 0, afterEnd = 0;
    int slices = 0, ends = 0;
    connect(&runner, &SearchRunner::itemsFound, this, [&](const std::vector<SearchHit> &batch) {
        rows += batch.size();
        largest = std::max(largest, batch.size());
        afterEnd += ends > 0;
        ++slices;
    });
    connect(&runner, &SearchRunner::endSearch, this, [&] {
        ++ends;
        QCOMPARE(rows, size_t(kBigFiles + 3));   // every result is in before the notice
    });
    runner.Search(m_big);
    QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 60000);
    QVERIFY(!runner.isSearching());
    QVERIFY2(slices > 1, "a large batch is handed over in several slices");
    QVERIFY(largest < size_t(kBigFiles));
    QCOMPARE(afterEnd, size_t(0));
    QSignalSpy late(&runner, &SearchRunner::itemsFound);
    QVERIFY(!late.wait(200));
    QCOMPARE(ends, 1);
}

void tst_SearchRunner::stopDeliversEverythingFirst()
{
    SearchRunner runner;
    runner.setHandoverInterval(std::chrono::milliseconds(0));
    runner.options.FilesAndFolders = 0;   // files only: the count is the number of results
    size_t rows = 0;
    int ends = 0;
    bool stopped = false;
    connect(&runner, &SearchRunner::itemsFound, this, [&](const std::vector<SearchHit> &batch) {
        QVERIFY(!stopped);
        rows += batch.size();
    });
    connect(&runner, &SearchRunner::endSearch, this, [&] { ++ends; });
    runner.Search(m_big);
    QTRY_VERIFY_WITH_TIMEOUT(rows > 0, 60000);
    runner.Stop();
    QCOMPARE(ends, 1);
    QVERIFY(!runner.isSearching());
    stopped = true;
    const qint64 total = runner.TotalFileCount();
    QCOMPARE(rows, size_t(total));   // what the count stands for has been delivered
    QSignalSpy late(&runner, &SearchRunner::itemsFound);
    QVERIFY(!late.wait(200));
    QCOMPARE(ends, 1);
}

void tst_SearchRunner::newSearchGetsOnlyItsOwnResults()
{
    SearchRunner runner;
    runner.setHandoverInterval(std::chrono::milliseconds(0));
    QList<QByteArray> second;
    bool restarted = false;
    int ends = 0;
    connect(&runner, &SearchRunner::itemsFound, this, [&](const std::vector<SearchHit> &batch) {
        if (!restarted) {
            restarted = true;
            runner.Search(m_small);   // the first search's rest goes out before this returns
            second.clear();
            return;
        }
        for (const SearchHit &hit : batch)
            second.append(hit.fullPath());
    });
    connect(&runner, &SearchRunner::endSearch, this, [&] { ++ends; });
    runner.Search(m_big);
    QTRY_VERIFY_WITH_TIMEOUT(restarted && !runner.isSearching(), 60000);
    QCOMPARE(ends, 2);
    std::sort(second.begin(), second.end());
    const QByteArray base = QFile::encodeName(m_small) + '/';
    QCOMPARE(second, (QList<QByteArray>{base + "a.dat", base + "b.dat", base + "c/"}));
}

RV_TEST_MAIN_CORE(tst_SearchRunner)
#include "tst_searchrunner.moc"

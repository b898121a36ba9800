// The desktop's recent files list: a use is recorded without disturbing what other programs
// keep there, and a file that is not a list is left alone.
#include "RecentFiles.h"
#include "TestEnv.h"

#include <QFile>
#include <QXmlStreamReader>

using namespace rv::platform;

namespace {

const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");

// One application line of a bookmark as read back. count is 0 when the attribute is missing or not
// a number, since toInt fails.
struct Application
{
    QString name;
    QString exec;
    int count = 0;
};

// Dates stay as text, so a changed format fails comparison just as a changed time would.
struct Bookmark
{
    QString href;
    QString added;
    QString visited;
    QString mimeType;
    QList<Application> applications;
};

// The bookmarks of a document as a reader of the list sees them, namespaces resolved.
QList<Bookmark> bookmarks(const QByteArray &xml)
{
    QList<Bookmark> list;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        // Only a bookmark element with no namespace opens a new entry. mime-type is matched by
        // local name in any namespace, while application must be in the bookmark namespace. Both
        // attach to the last entry and are ignored before the first one.
        if (reader.name() == QLatin1String("bookmark") && reader.namespaceUri().isEmpty())
            list.append({a.value("href").toString(), a.value("added").toString(), a.value("visited").toString(), {}, {}});
        else if (reader.name() == QLatin1String("mime-type") && !list.isEmpty())
            list.last().mimeType = a.value("type").toString();
        else if (reader.name() == QLatin1String("application") && reader.namespaceUri() == kBookmarkNs && !list.isEmpty())
            list.last().applications.append({a.value("name").toString(), a.value("exec").toString(), a.value("count").toInt()});
    }
    // Any XML error empties the whole result, so a truncated output cannot pass as a shorter list.
    if (reader.hasError())
        qWarning() << reader.errorString();
    return reader.hasError() ? QList<Bookmark>() : list;
}

// The fixed UTC time makes the written dates known in advance. The media type, application name
// and exec line are the same for every use.
RecentFileUse use(const QByteArray &path, const QDateTime &when = QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1), Qt::UTC))
{
    return {path, QStringLiteral("text/plain"), QStringLiteral("Ravendole"), QStringLiteral("'ravendole %u'"), when};
}

// What a list written by another program looks like: one file opened by an editor, one by
// this program and the editor.
const QByteArray kForeign =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
    "  <bookmark href=\"file:///home/u/other.txt\" added=\"2020-01-01T00:00:00Z\" modified=\"2020-01-01T00:00:00Z\" visited=\"2020-01-01T00:00:00Z\">\n"
    "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>\n"
    "      <bookmark:groups><bookmark:group>Editors</bookmark:group></bookmark:groups>\n"
    "      <bookmark:applications><bookmark:application name=\"Editor\" exec=\"&apos;editor %u&apos;\" modified=\"2020-01-01T00:00:00Z\" count=\"4\"/></bookmark:applications>\n"
    "    </metadata></info>\n"
    "  </bookmark>\n"
    "  <bookmark href=\"file:///home/u/both.txt\" added=\"2021-01-01T00:00:00Z\" modified=\"2021-01-01T00:00:00Z\" visited=\"2021-01-01T00:00:00Z\">\n"
    "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>\n"
    "      <bookmark:applications>\n"
    "        <bookmark:application name=\"Editor\" exec=\"&apos;editor %u&apos;\" modified=\"2021-01-01T00:00:00Z\" count=\"2\"/>\n"
    "        <bookmark:application name=\"Ravendole\" exec=\"&apos;ravendole %u&apos;\" modified=\"2021-01-01T00:00:00Z\" count=\"3\"/>\n"
    "      </bookmark:applications>\n"
    "    </metadata></info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

} // namespace

class tst_RecentFiles : public QObject
{
    Q_OBJECT
private slots:
    void firstUseMakesAList();
    void uses_data();
    void uses();
    void notAListIsRefused_data();
    void notAListIsRefused();
    void fileOnDiskIsReplacedWhole();
};

void tst_RecentFiles::firstUseMakesAList()
{
    // An empty existing document means there is no list yet, and a new one is built. An empty
    // optional would mean the input was refused.
    const std::optional<QByteArray> xml = withRecentFileUse({}, use("/home/u/new file#1.txt"));
    QVERIFY(xml);
    const QList<Bookmark> list = bookmarks(*xml);
    QCOMPARE(list.size(), 1);
    // The blank becomes %20 and "#" becomes %23, since a bare "#" in a URL would start a fragment.
    QCOMPARE(list[0].href, QStringLiteral("file:///home/u/new%20file%231.txt"));
    // Dates are written in UTC with six fractional digits and a "Z".
    QCOMPARE(list[0].added, QStringLiteral("2026-05-04T03:02:01.000000Z"));
    QCOMPARE(list[0].mimeType, QStringLiteral("text/plain"));
    QCOMPARE(list[0].applications.size(), 1);
    QCOMPARE(list[0].applications[0].name, QStringLiteral("Ravendole"));
    QCOMPARE(list[0].applications[0].exec, QStringLiteral("'ravendole %u'"));
    QCOMPARE(list[0].applications[0].count, 1);
}

// kForeign holds two bookmarks: index 0 is other.txt, used by the editor four times, and index 1
// is both.txt, used by the editor twice and by us three times. A new file becomes index 2 with our
// count 1. other.txt gains our line at 1 beside the editor's 4. both.txt has our count raised from
// 3 to 4.
void tst_RecentFiles::uses_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("changed");          // index of the bookmark that must change
    QTest::addColumn<QList<int>>("counts");    // our count, then the editor's count, on it
    QTest::newRow("file new to the list is appended") << QByteArray("/home/u/new.txt") << 2 << QList<int>{1};
    QTest::newRow("file of another program gets our line") << QByteArray("/home/u/other.txt") << 0 << QList<int>{1, 4};
    QTest::newRow("file used before counts up") << QByteArray("/home/u/both.txt") << 1 << QList<int>{4, 2};
}

void tst_RecentFiles::uses()
{
    QFETCH(QByteArray, path);
    QFETCH(int, changed);
    QFETCH(QList<int>, counts);
    const QList<Bookmark> before = bookmarks(kForeign);
    const std::optional<QByteArray> xml = withRecentFileUse(kForeign, use(path));
    QVERIFY(xml);
    const QList<Bookmark> after = bookmarks(*xml);
    // The list grows by one only when the changed index lies past the old entries. For example,
    // changed 2 with two entries before expects three after.
    QCOMPARE(after.size(), changed < before.size() ? before.size() : before.size() + 1);
    // bookmarks() does not read groups, so the raw text shows the other program's group survived.
    QVERIFY(xml->contains("<bookmark:group>Editors</bookmark:group>"));
    for (int i = 0; i < after.size(); ++i) {
        const Bookmark &b = after[i];
        if (i != changed) {
            // Untouched entries keep their dates and their applications' counts.
            QCOMPARE(b.visited, before[i].visited);
            QCOMPARE(b.applications.size(), before[i].applications.size());
            continue;
        }
        // The use's time becomes the visit date. An entry that already existed keeps its added
        // date.
        QCOMPARE(b.visited, QStringLiteral("2026-05-04T03:02:01.000000Z"));
        if (i < before.size())
            QCOMPARE(b.added, before[i].added);
        QHash<QString, int> byName;
        for (const Application &a : b.applications)
            byName.insert(a.name, a.count);
        QCOMPARE(b.applications.size(), counts.size());
        // value() gives 0 for a missing name, so an absent application line fails here as a wrong
        // count.
        QCOMPARE(byName.value(QStringLiteral("Ravendole")), counts[0]);
        if (counts.size() > 1)
            QCOMPARE(byName.value(QStringLiteral("Editor")), counts[1]);
    }
}

void tst_RecentFiles::notAListIsRefused_data()
{
    QTest::addColumn<QByteArray>("existing");
    // Half of kForeign, cut off inside an element. The next rows are well-formed XML with another
    // root, and bytes that are not XML at all.
    QTest::newRow("cut short") << kForeign.left(kForeign.size() / 2);
    QTest::newRow("another document") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>");
    QTest::newRow("not xml") << QByteArray("\x01\x02garbage");
}

void tst_RecentFiles::notAListIsRefused()
{
    QFETCH(QByteArray, existing);
    // Each input is refused with an empty optional, so nothing would be written from it.
    QVERIFY(!withRecentFileUse(existing, use("/home/u/a.txt")));
}

void tst_RecentFiles::fileOnDiskIsReplacedWhole()
{
    const QString path = recentFilesPath();
    // Stops the test before it removes a list lying outside the test sandbox.
    QVERIFY(path.startsWith(rvtest::sandbox().path()));
    QFile::remove(path);
    QVERIFY(addRecentFile("/home/u/a.txt", QStringLiteral("Ravendole"), QStringLiteral("'ravendole %u'")));
    // The masked bits must all be clear: the list is readable by neither the group nor others.
    QCOMPARE(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // A second use of the same path updates its bookmark, so the file holds one entry with count
    // 2.
    QVERIFY(addRecentFile("/home/u/a.txt", QStringLiteral("Ravendole"), QStringLiteral("'ravendole %u'")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<Bookmark> list = bookmarks(file.readAll());
    QCOMPARE(list.size(), 1);
    // value(0) yields a default Application with count 0 when there is none, so a missing line
    // fails the comparison instead of reading out of range.
    QCOMPARE(list[0].applications.value(0).count, 2);
    file.close();

    // A damaged list stays as it is, and the caller hears why.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<xbel><bookmark");
    file.close();
    QString error;
    // Refused because the list is damaged; the reason is put in error.
    QVERIFY(!addRecentFile("/home/u/b.txt", QStringLiteral("Ravendole"), QStringLiteral("'ravendole %u'"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The damaged bytes on disk are left exactly as written.
    QCOMPARE(file.readAll(), QByteArray("<xbel><bookmark"));
}

RV_TEST_MAIN_CORE(tst_RecentFiles)
#include "tst_recentfiles.moc"

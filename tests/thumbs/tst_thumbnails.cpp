// Thumbnails and the desktop's shared cache: the names other programs look for, what a cached
// thumbnail must carry to count, failures remembered, thumbnailers run safely, the cache
// cleaned when a file goes, and the loader's answers.
#include "PngText.h"
#include "TestEnv.h"
#include "ThumbnailFiles.h"
#include "ThumbnailLoader.h"
#include "ThumbnailMaker.h"
#include "Thumbnailers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace pf = rv::platform;

namespace {

// Builds a byte path under the sandbox's "files" folder, making the folder first so that a later
// save or open there can succeed. The path is encoded for the file system because the pf functions
// take byte paths.
QByteArray sandboxPath(const QString &name)
{
    const QString dir = rvtest::sandbox().path() + QStringLiteral("/files");
    QDir().mkpath(dir);
    return QFile::encodeName(dir + QLatin1Char('/') + name);
}

// A photo of one colour, 'w' × 'h', saved in the format its name says.
QByteArray makePicture(const QString &name, int w, int h, QColor colour)
{
    // On a failed save the result is an empty array, which a caller can test with isEmpty before
    // using the path.
    const QByteArray path = sandboxPath(name);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(QFile::decodeName(path)))
        return {};
    return path;
}

// Sets access and modification time to the same whole second with zero nanoseconds, so that the
// decimal Thumb::MTime text can be compared with the exact number. Flag 0 follows a symbolic link
// to its target.
void setMtime(const QByteArray &path, qint64 seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
}

// A missing or unreadable file gives an empty array, so the comparisons that follow fail instead
// of the test stopping.
QByteArray readAll(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Masks with 07777 to drop the file-type bits and keep the permission, setuid, setgid and sticky
// bits, so that the result compares directly with 0600 or 0700. A failed stat gives 0.
unsigned modeOf(const QByteArray &path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Removes the whole thumbnail root with every flavor folder and every failure record. It runs
// before each test, so modes, file counts and Cached answers come from that test alone.
void clearCache()
{
    QDir(QFile::decodeName(pf::thumbnailRoot())).removeRecursively();
}

// Writes the two texts the cache checks onto a copy, so the caller's image is left without them.
// The URI is taken as Latin-1, one character per byte, which keeps a percent-encoded URI
// unchanged. The time is stored as a plain decimal number.
QByteArray pngWithTexts(const QImage &source, const QByteArray &uri, qint64 mtime)
{
    QImage image = source;
    image.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A thumbnailer description in its own folder, with 'exec' as its command for 'mime'.
ThumbnailerTable tableWith(const QString &exec, const QString &mime)
{
    // Each call truncates and rewrites the same test.thumbnailer, so the table loaded from this
    // one folder holds only the latest description. 'exec' and 'mime' go into the file unescaped.
    const QString folder = rvtest::sandbox().path() + QStringLiteral("/thumbnailers");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/test.thumbnailer"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QStringLiteral("[Thumbnailer Entry]\nTryExec=sh\nExec=%1\nMimeType=%2;\n").arg(exec, mime).toUtf8());
    file.close();
    return ThumbnailerTable::load({folder});
}

// Samples the middle pixel, away from the borders where scaling can blend colours.
QColor centreColour(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class TestThumbnails : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and before every data row, so no test sees another's
    // thumbnails.
    void init() { clearCache(); }

    void namesOtherProgramsUse_data();
    void namesOtherProgramsUse();
    void madeThumbnailFoundByItsStandardName();
    void staleThumbnailRemade();
    void thumbnailOfAnotherProgramUsed();
    void failureRecordedAndNotRetried();
    void noThumbnailForCacheOrFoldersOrUnknownTypes();
    void pngTextReader_data();
    void pngTextReader();
    void thumbnailerCommandKeepsNamesWhole_data();
    void thumbnailerCommandKeepsNamesWhole();
    void thumbnailerRunsWithArgumentsAndTimeout();
    void removeThumbnailsClearsEveryBoxAndFailure();
    void loaderServesWithoutBlocking();
};

// In a row with an empty expected name, only the URI and the large-flavor path are compared.
void TestThumbnails::namesOtherProgramsUse_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("uri");
    QTest::addColumn<QByteArray>("name");
    // The first name is the value the desktop's own file managers compute.
    QTest::newRow("plain") << QByteArray("/home/user/photos/me.png") << QByteArray("file:///home/user/photos/me.png")
                           << QByteArray("82e527558437c903f8b4ac4d00c5ac11.png");
    // The expected URI shows which characters are escaped: space, square brackets and semicolon
    // become %XX, while the apostrophe, parentheses, plus, ampersand, equals and at sign stay as
    // they are.
    QTest::newRow("escaped as GLib does") << QByteArray("/tmp/a b[1];c's (2)+&=@.png")
                                          << QByteArray("file:///tmp/a%20b%5B1%5D%3Bc's%20(2)+&=@.png") << QByteArray();
    // The folder name holds a byte that is not valid UTF-8. Each byte is still escaped by itself,
    // with upper-case hex, whether or not it belongs to a UTF-8 sequence.
    QTest::newRow("not UTF-8, UTF-8") << QByteArray("/tmp/caf\xe9/\xc3\xa9t\xc3\xa9.jpg")
                                      << QByteArray("file:///tmp/caf%E9/%C3%A9t%C3%A9.jpg") << QByteArray();
}

void TestThumbnails::namesOtherProgramsUse()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, uri);
    QFETCH(QByteArray, name);
    QCOMPARE(pf::fileUri(path), uri);
    if (!name.isEmpty())
        QCOMPARE(pf::thumbnailFileName(uri), name);
    // An edge of 230 is expected to pick the large flavor. The full path is built from
    // XDG_CACHE_HOME, which the test environment must have set.
    QCOMPARE(pf::thumbnailPath(pf::flavorForEdge(230), uri),
             qgetenv("XDG_CACHE_HOME") + "/thumbnails/large/" + pf::thumbnailFileName(uri));
}

void TestThumbnails::madeThumbnailFoundByItsStandardName()
{
    // A 1000 × 500 photo asked for at 100 keeps its 2:1 shape and comes back as 100 × 50.
    const QByteArray photo = makePicture(QStringLiteral("photo one.jpg"), 1000, 500, Qt::blue);
    QVERIFY(!photo.isEmpty());
    setMtime(photo, 1700000000);
    const ThumbnailMaker maker(nullptr);
    const ThumbnailOutcome first = maker.obtain(photo, 100);
    QCOMPARE(first.source, ThumbnailOutcome::Made);
    QCOMPARE(first.image.size(), QSize(100, 50));

    // Where any program of the desktop looks for it, as any of them would read it.
    const QByteArray uri = "file://" + photo.toPercentEncoding("/");
    const QByteArray stored = qgetenv("XDG_CACHE_HOME") + "/thumbnails/normal/"
        + QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
    const QByteArray png = readAll(stored);
    const QHash<QByteArray, QByteArray> texts = readPngText(png);
    QCOMPARE(texts.value("Thumb::URI"), uri);
    QCOMPARE(texts.value("Thumb::MTime"), QByteArray("1700000000"));
    const QImage cached = QImage::fromData(png, "PNG");
    // The stored file is 128 × 64, the normal flavor's long edge of 128, even though 100 was asked
    // for; the caller still received 100 × 50.
    QCOMPARE(cached.size(), QSize(128, 64));
    // The source is RGB32 without alpha, yet the stored PNG is expected to carry an alpha channel.
    QVERIFY(cached.hasAlphaChannel());
    QCOMPARE(modeOf(stored), 0600u);
    QCOMPARE(modeOf(qgetenv("XDG_CACHE_HOME") + "/thumbnails/normal"), 0700u);
    QCOMPARE(modeOf(qgetenv("XDG_CACHE_HOME") + "/thumbnails"), 0700u);
    // Exactly one entry, hidden files included, so writing the thumbnail leaves no other file in
    // the folder.
    QCOMPARE(QDir(QFile::decodeName(qgetenv("XDG_CACHE_HOME") + "/thumbnails/normal")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The same maker, asked again with the same time, reads the stored 128 × 64 file and scales it
    // down to the asked 100 × 50.
    const ThumbnailOutcome second = maker.obtain(photo, 100);
    QCOMPARE(second.source, ThumbnailOutcome::Cached);
    QCOMPARE(second.image.size(), QSize(100, 50));
}

void TestThumbnails::staleThumbnailRemade()
{
    const QByteArray photo = makePicture(QStringLiteral("changing.png"), 400, 400, Qt::red);
    setMtime(photo, 1600000000);
    const ThumbnailMaker maker(nullptr);
    // An edge of 64 falls in the normal flavor, the path read back at the end of this test.
    QCOMPARE(maker.obtain(photo, 64).source, ThumbnailOutcome::Made);
    // Same name, other content and time: the old thumbnail must not be shown.
    QImage green(400, 400, QImage::Format_RGB32);
    green.fill(Qt::green);
    QVERIFY(green.save(QFile::decodeName(photo)));
    // The time set after the save differs from the cached Thumb::MTime by 100 seconds; that
    // difference, not the new content, makes the old thumbnail stale.
    setMtime(photo, 1600000100);
    const ThumbnailOutcome again = maker.obtain(photo, 64);
    QCOMPARE(again.source, ThumbnailOutcome::Made);
    QCOMPARE(centreColour(again.image), QColor(Qt::green));
    const QByteArray png = readAll(pf::thumbnailPath(pf::ThumbnailFlavor::Normal, pf::fileUri(photo)));
    QCOMPARE(readPngText(png).value("Thumb::MTime"), QByteArray("1600000100"));
}

void TestThumbnails::thumbnailOfAnotherProgramUsed()
{
    // Another program left a large thumbnail (yellow) of a blue photo: it is shown as it is,
    // scaled down, without decoding the photo.
    const QByteArray photo = makePicture(QStringLiteral("theirs.jpg"), 800, 800, Qt::blue);
    setMtime(photo, 1500000000);
    const QByteArray uri = pf::fileUri(photo);
    QImage yellow(256, 256, QImage::Format_ARGB32);
    yellow.fill(Qt::yellow);
    // The test treats an empty result of writeThumbnailFile as success. The texts carry this
    // photo's URI and its exact time, so the entry matches on both.
    QVERIFY(pf::writeThumbnailFile(pf::thumbnailPath(pf::ThumbnailFlavor::Large, uri),
                                   pngWithTexts(yellow, uri, 1500000000)).isEmpty());
    const ThumbnailOutcome outcome = ThumbnailMaker(nullptr).obtain(photo, 120);
    QCOMPARE(outcome.source, ThumbnailOutcome::Cached);
    // The 256 × 256 large thumbnail is scaled to the asked 120 × 120.
    QCOMPARE(outcome.image.size(), QSize(120, 120));
    QCOMPARE(centreColour(outcome.image), QColor(Qt::yellow));

    // One whose URI names another file does not count.
    const QByteArray other = makePicture(QStringLiteral("other.jpg"), 300, 300, Qt::blue);
    setMtime(other, 1500000000);
    QVERIFY(pf::writeThumbnailFile(pf::thumbnailPath(pf::ThumbnailFlavor::Normal, pf::fileUri(other)),
                                   pngWithTexts(yellow, uri, 1500000000)).isEmpty());
    QCOMPARE(ThumbnailMaker(nullptr).obtain(other, 120).source, ThumbnailOutcome::Made);
}

void TestThumbnails::failureRecordedAndNotRetried()
{
    // A file named .jpg whose content cannot be decoded as a picture, given a fixed time for the
    // record to carry.
    const QByteArray broken = sandboxPath(QStringLiteral("broken.jpg"));
    QFile file(QFile::decodeName(broken));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xff\xd8\xff\xe0 not really a photo");
    file.close();
    setMtime(broken, 1400000000);
    // The second argument names the subfolder of "fail" that holds this maker's failure records.
    const ThumbnailMaker maker(nullptr, "ravendole-test");
    QCOMPARE(maker.obtain(broken, 100).source, ThumbnailOutcome::Failed);
    const QByteArray uri = pf::fileUri(broken);
    const QByteArray record = pf::failurePath("ravendole-test", uri);
    QCOMPARE(record, qgetenv("XDG_CACHE_HOME") + "/thumbnails/fail/ravendole-test/" + pf::thumbnailFileName(uri));
    // The failure record is itself read as a PNG with the same two texts as a thumbnail, and no
    // normal thumbnail is written for the file.
    const QHash<QByteArray, QByteArray> texts = readPngText(readAll(record));
    QCOMPARE(texts.value("Thumb::URI"), uri);
    QCOMPARE(texts.value("Thumb::MTime"), QByteArray("1400000000"));
    QVERIFY(!QFile::exists(QFile::decodeName(pf::thumbnailPath(pf::ThumbnailFlavor::Normal, uri))));

    // Repaired behind our back but with the same time: the record still stands.
    QImage good(50, 50, QImage::Format_RGB32);
    good.fill(Qt::white);
    QVERIFY(good.save(QFile::decodeName(broken), "JPEG"));
    // Saving changed the modification time, so it is put back to match the record exactly; only
    // then does the old failure still apply.
    setMtime(broken, 1400000000);
    QCOMPARE(maker.obtain(broken, 100).source, ThumbnailOutcome::Failed);
    // Changed: tried again.
    setMtime(broken, 1400000001);
    // One second later than the record: the file is tried again and, now decodable, gets a
    // thumbnail.
    QCOMPARE(maker.obtain(broken, 100).source, ThumbnailOutcome::Made);
}

void TestThumbnails::noThumbnailForCacheOrFoldersOrUnknownTypes()
{
    const ThumbnailMaker maker(nullptr);
    const QByteArray photo = makePicture(QStringLiteral("in cache.png"), 64, 64, Qt::red);
    QVERIFY(maker.obtain(photo, 64).source == ThumbnailOutcome::Made);
    const QByteArray thumb = pf::thumbnailPath(pf::ThumbnailFlavor::Normal, pf::fileUri(photo));
    // The cache's own thumbnail file, a folder, a relative path, a missing file and a text file
    // are each expected to give None and not Failed.
    QCOMPARE(maker.obtain(thumb, 64).source, ThumbnailOutcome::None);
    QCOMPARE(maker.obtain(QFile::encodeName(rvtest::sandbox().path()), 64).source, ThumbnailOutcome::None);
    QCOMPARE(maker.obtain("relative/name.png", 64).source, ThumbnailOutcome::None);
    QCOMPARE(maker.obtain(sandboxPath(QStringLiteral("missing.png")), 64).source, ThumbnailOutcome::None);
    const QByteArray text = sandboxPath(QStringLiteral("notes.txt"));
    QFile notes(QFile::decodeName(text));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("hello");
    notes.close();
    QCOMPARE(maker.obtain(text, 64).source, ThumbnailOutcome::None);
    // Only the one thumbnail of the photo: nothing for the others, no failure records.
    QCOMPARE(QDir(QFile::decodeName(pf::thumbnailRoot() + "/normal")).entryList(QDir::Files).size(), 1);
    QVERIFY(!QFile::exists(QFile::decodeName(pf::thumbnailRoot() + "/fail")));
}

void TestThumbnails::pngTextReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("uri");
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // Row values with an empty expected URI mean the reader must give no Thumb::URI value for
    // those bytes.
    const QByteArray good = pngWithTexts(image, "file:///a%20b.png", 42);
    QTest::newRow("written by Qt") << good << QByteArray("file:///a%20b.png");
    // Qt compresses longer values (zTXt): most real paths.
    const QByteArray longUri = "file:///home/someone/Pictures/" + QByteArray(80, 'x') + ".jpg";
    QTest::newRow("compressed") << pngWithTexts(image, longUri, 42) << longUri;
    QTest::newRow("not a PNG") << QByteArray("GIF89a....") << QByteArray();
    // Cut just after the first four characters of the key name, so the input ends inside a text
    // chunk.
    QTest::newRow("cut short") << good.left(good.indexOf("Thumb::URI") + 4) << QByteArray();
    QByteArray huge = good;
    const qsizetype firstChunk = 8;
    // Byte 8 follows the 8-byte PNG signature and is the high byte of the first chunk's big-endian
    // length; 0x7f there makes the length at least 0x7f000000, about 2.1 billion bytes.
    huge[firstChunk] = '\x7f';   // a length far beyond the end of the file
    QTest::newRow("length beyond the end") << huge << QByteArray();
}

void TestThumbnails::pngTextReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, uri);
    QCOMPARE(readPngText(bytes).value("Thumb::URI"), uri);
}

void TestThumbnails::thumbnailerCommandKeepsNamesWhole_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QByteArray>("input");
    // An empty expected list means thumbnailerCommand must return an invalid command.
    QTest::addColumn<QStringList>("expected");   // program first; empty: refused
    const QByteArray nasty("/tmp/a \"b\" $(touch x); `y`.pdf");
    // %s becomes the size (128 in the test), %u the file's URI and %o the output path.
    QTest::newRow("codes") << QStringLiteral("thumb -s %s %u %o") << QByteArray("/tmp/x.pdf")
                           << QStringList{"thumb", "-s", "128", "file:///tmp/x.pdf", "/out.png"};
    // Quotes, $( ) and backquotes in the name stay inside one argument, because the command is
    // split into a program and an argument list and no shell reads the name.
    QTest::newRow("name stays one argument") << QStringLiteral("thumb %i %o") << nasty
                                             << QStringList{"thumb", QString::fromUtf8(nasty), "/out.png"};
    // A quoted program with a space stays whole, %i expands inside a longer word, a quoted %o
    // loses its quotes and %% becomes one %.
    QTest::newRow("quoted exec") << QStringLiteral("\"/opt/my thumb\" --in=%i -o \"%o\" 100%%") << QByteArray("/tmp/x.pdf")
                                 << QStringList{"/opt/my thumb", "--in=/tmp/x.pdf", "-o", "/out.png", "100%"};
    QTest::newRow("unbalanced") << QStringLiteral("thumb \"%i %o") << QByteArray("/tmp/x.pdf") << QStringList();
    // A path that is not valid UTF-8 is refused where %i would put it in as text, but accepted by
    // %u, whose URI escapes the byte.
    QTest::newRow("path not UTF-8 by %i") << QStringLiteral("thumb %i %o") << QByteArray("/tmp/caf\xe9.pdf") << QStringList();
    QTest::newRow("path not UTF-8 by %u") << QStringLiteral("thumb %u %o") << QByteArray("/tmp/caf\xe9.pdf")
                                          << QStringList{"thumb", "file:///tmp/caf%E9.pdf", "/out.png"};
}

void TestThumbnails::thumbnailerCommandKeepsNamesWhole()
{
    QFETCH(QString, exec);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, expected);
    const pf::Command command = thumbnailerCommand(exec, input, pf::fileUri(input), "/out.png", 128);
    // Validity must match whether a list is expected; the program and its arguments are compared
    // only for a valid command.
    QCOMPARE(command.isValid(), !expected.isEmpty());
    if (command.isValid())
        QCOMPARE(QStringList{command.program} + command.arguments, expected);
}

void TestThumbnails::thumbnailerRunsWithArgumentsAndTimeout()
{
    // A stand-in thumbnailer: a script that copies a prepared picture to its output and notes
    // how many arguments it got.
    const QByteArray picture = makePicture(QStringLiteral("prepared.png"), 300, 150, Qt::magenta);
    const QString script = rvtest::sandbox().path() + QStringLiteral("/fake-thumbnailer.sh");
    const QString argsFile = rvtest::sandbox().path() + QStringLiteral("/argc");
    QFile body(script);
    QVERIFY(body.open(QIODevice::WriteOnly));
    // The script writes its argument count and copies the picture to "$2", the second argument,
    // which the Exec line below fills with %o.
    body.write(QStringLiteral("#!/bin/sh\necho $# > '%1'\ncp '%2' \"$2\"\n").arg(argsFile, QFile::decodeName(picture)).toUtf8());
    body.close();
    // Only the owner may read and run the script.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    const QByteArray document = sandboxPath(QStringLiteral("report $(touch pwned) \"x\".pdf"));
    QFile pdf(QFile::decodeName(document));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4 not rendered by anything here");
    pdf.close();
    // "%i %o %s" passes three arguments, which the argc file must show; the 300 × 150 picture
    // copied as output comes back as 100 × 50.
    auto table = std::make_shared<const ThumbnailerTable>(tableWith(script + QStringLiteral(" %i %o %s"), QStringLiteral("application/pdf")));
    QVERIFY(table->forMimeType(QStringLiteral("application/pdf")));
    const ThumbnailOutcome made = ThumbnailMaker(table).obtain(document, 100);
    QCOMPARE(made.source, ThumbnailOutcome::Made);
    QCOMPARE(made.image.size(), QSize(100, 50));
    QCOMPARE(readAll(QFile::encodeName(argsFile)).trimmed(), QByteArray("3"));
    // The document name holds a $( ) command; no "pwned" file in the current folder shows that it
    // was never run.
    QVERIFY(!QFile::exists(QDir::currentPath() + QStringLiteral("/pwned")));

    // One that hangs is killed at the timeout and the file recorded as failed.
    const QByteArray slow = sandboxPath(QStringLiteral("slow.pdf"));
    QVERIFY(QFile::copy(QFile::decodeName(document), QFile::decodeName(slow)));
    auto sleeping = std::make_shared<const ThumbnailerTable>(tableWith(QStringLiteral("sleep 30 %i %o"), QStringLiteral("application/pdf")));
    ThumbnailMaker impatient(sleeping, "ravendole-test");
    // The timeout is 300 ms, and the test allows up to 5000 ms for the whole call.
    impatient.setTimeoutMs(300);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(impatient.obtain(slow, 100).source, ThumbnailOutcome::Failed);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // The failed attempt must leave a record under the maker's own failure folder, for the copied
    // document's URI.
    QVERIFY(QFile::exists(QFile::decodeName(pf::failurePath("ravendole-test", pf::fileUri(slow)))));
}

void TestThumbnails::removeThumbnailsClearsEveryBoxAndFailure()
{
    const QByteArray photo = makePicture(QStringLiteral("gone.jpg"), 600, 600, Qt::blue);
    const QByteArray uri = pf::fileUri(photo);
    // Edges 100 and 400 store the photo in two flavor folders; with the other program's failure
    // record, that makes the 3 files removeThumbnails must count.
    QCOMPARE(ThumbnailMaker(nullptr).obtain(photo, 100).source, ThumbnailOutcome::Made);
    QCOMPARE(ThumbnailMaker(nullptr).obtain(photo, 400).source, ThumbnailOutcome::Made);
    // The record's content is not a PNG, so removal must not depend on reading it.
    QVERIFY(pf::writeThumbnailFile(pf::failurePath("other-1.0", uri), "x").isEmpty());
    const QByteArray neighbour = makePicture(QStringLiteral("stays.jpg"), 600, 600, Qt::blue);
    QCOMPARE(ThumbnailMaker(nullptr).obtain(neighbour, 100).source, ThumbnailOutcome::Made);

    QCOMPARE(pf::removeThumbnails(photo), 3);
    // flavorsFrom(Normal) yields the flavors from Normal upward, and no thumbnail of the removed
    // photo may remain in any of them.
    for (pf::ThumbnailFlavor flavor : pf::flavorsFrom(pf::ThumbnailFlavor::Normal))
        QVERIFY(!QFile::exists(QFile::decodeName(pf::thumbnailPath(flavor, uri))));
    QVERIFY(!QFile::exists(QFile::decodeName(pf::failurePath("other-1.0", uri))));
    QVERIFY(QFile::exists(QFile::decodeName(pf::thumbnailPath(pf::ThumbnailFlavor::Normal, pf::fileUri(neighbour)))));
    // A relative path removes nothing and counts 0.
    QCOMPARE(pf::removeThumbnails("relative.jpg"), 0);
}

void TestThumbnails::loaderServesWithoutBlocking()
{
    QList<QByteArray> photos;
    for (int i = 0; i < 6; ++i)
        photos.append(makePicture(QStringLiteral("loader%1.jpg").arg(i), 640, 480, Qt::darkGreen));
    ThumbnailLoader loader;
    loader.setEdge(80);
    QSignalSpy ready(&loader, &ThumbnailLoader::ready);
    for (const QByteArray &photo : photos)
        QVERIFY(loader.thumbnail(photo, 1).isNull());
    QTRY_COMPARE(ready.size(), photos.size());
    QTRY_COMPARE(loader.pendingCount(), 0);
    for (const QByteArray &photo : photos)
        QCOMPARE(loader.thumbnail(photo, 1).size(), QSize(80, 60));
    // A newer time of the file: asked again.
    QVERIFY(loader.thumbnail(photos.first(), 2).isNull());
    QTRY_COMPARE(ready.size(), photos.size() + 1);
    // The ready signal's second argument carries the Source of the answer.
    QCOMPARE(ready.last().at(1).value<ThumbnailOutcome::Source>(), ThumbnailOutcome::Cached);
    // A file without a thumbnail says so, and is not asked for again and again.
    const QByteArray text = sandboxPath(QStringLiteral("plain.txt"));
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(QFile::decodeName(text)).open(QIODevice::WriteOnly);
    loader.thumbnail(text, 1);
    QTRY_COMPARE(ready.size(), photos.size() + 2);
    bool none = false;
    // The third argument reports that the file has no thumbnail. pendingCount staying at 0 shows
    // that this call queued nothing new.
    QVERIFY(loader.thumbnail(text, 1, &none).isNull());
    QVERIFY(none);
    QCOMPARE(loader.pendingCount(), 0);
}

RV_TEST_MAIN_CORE(TestThumbnails)
#include "tst_thumbnails.moc"

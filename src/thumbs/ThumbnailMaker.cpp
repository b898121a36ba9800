/*
 * Finds or makes the thumbnail of one file on the calling thread. obtain() opens the file, tries
 * the shared cache boxes in the order flavorsFrom gives, picks a type by name or content, consults
 * the failure record, then decodes the image reduced to its box or falls back to an external
 * thumbnailer. The result is written back through store() and readCached() is used both for real
 * thumbnails and for failure records. Every step that cannot go on returns the outcome as it
 * stands, with a null image.
 */
#include "ThumbnailMaker.h"

#include "DirReader.h"
#include "FileRead.h"
#include "PngText.h"
#include "ProcessRun.h"
#include "ThumbnailFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>
#include <QTemporaryDir>

namespace pf = rv::platform;

namespace {

// PNG "quality" in Qt is the inverse of the zlib level: a light compression keeps writing
// cheap, thumbnails being small anyway.
constexpr int kPngQuality = 80;

// Built once from the image formats the loaded Qt plugins can read; a function-local static is
// initialised once even when many workers call it at the same time.
const QSet<QByteArray> &decodableTypes()
{
    static const QSet<QByteArray> types = [] {
        QSet<QByteArray> set;
        for (const QByteArray &type : QImageReader::supportedMimeTypes())
            set.insert(type);
        return set;
    }();
    return types;
}

// The type of the file: by its name, then, for a name that says nothing, by its first bytes.
QString mimeTypeOf(const QByteArray &path, QFile &file)
{
    static const QMimeDatabase db;
    const QString name = pf::displayName(path.mid(path.lastIndexOf('/') + 1));
    QMimeType type = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (type.isDefault()) {
        // peek() leaves the read position at the start, so the QImageReader below still sees the
        // whole file.
        type = db.mimeTypeForData(file.peek(4096));
    }
    return type.name();
}

QImage fitted(const QImage &image, int edge)
{
    // Never enlarges: an image already within edge × edge comes back unchanged.
    if (image.isNull() || (image.width() <= edge && image.height() <= edge))
        return image;
    return image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty array on failure tells store() to write nothing.
    if (!image.save(&buffer, "PNG", kPngQuality))
        return {};
    return bytes;
}

QByteArray programName(const QByteArray &given)
{
#ifdef RV_THUMBS_PROGRAM
    // An empty 'program' falls back to the build-time name, which then names the failure folder.
    return given.isEmpty() ? QByteArrayLiteral(RV_THUMBS_PROGRAM) : given;
#else
    return given.isEmpty() ? QByteArrayLiteral("ravendole") : given;
#endif
}

} // namespace

ThumbnailMaker::ThumbnailMaker(std::shared_ptr<const ThumbnailerTable> thumbnailers, QByteArray program)
    : m_thumbnailers(std::move(thumbnailers)), m_program(programName(program))
{
    // A null table becomes an empty one, so forMimeType() can be called without a check.
    if (!m_thumbnailers)
        m_thumbnailers = std::make_shared<ThumbnailerTable>();
}

QImage ThumbnailMaker::readCached(const QByteArray &thumbPath, const QByteArray &uri, qint64 mtime)
{
    QFile file(QFile::decodeName(thumbPath));   // the cache's names are plain ASCII
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray png = file.readAll();
    const QHash<QByteArray, QByteArray> texts = readPngText(png);
    // The keys are taken from readPngText, which keeps keys with colons whole; the URI must match
    // byte for byte.
    if (texts.value("Thumb::URI") != uri)
        return {};
    bool ok = false;
    // The stored time may carry spaces around it; text that is not a number rejects the file, as a
    // different time does.
    const qint64 stored = texts.value("Thumb::MTime").trimmed().toLongLong(&ok);
    if (!ok || stored != mtime)
        return {};
    return QImage::fromData(png, "PNG");
}

ThumbnailOutcome ThumbnailMaker::obtain(const QByteArray &path, int edge) const
{
    ThumbnailOutcome outcome;
    edge = qMax(1, edge);
    if (!path.startsWith('/') || pf::isInsideThumbnailCache(path))
        return outcome;
    qint64 size = 0;
    pf::Fd fd = pf::openRegularForRead(path, &size);
    pf::NodeStat st;
    if (!fd.isValid() || !pf::statOf(fd.get(), st))
        return outcome;   // unreadable: the cache is neither read nor written for it
    const qint64 mtime = st.mtimeSec;
    const QByteArray uri = pf::fileUri(path);
    const pf::ThumbnailFlavor flavor = pf::flavorForEdge(edge);
    for (pf::ThumbnailFlavor f : pf::flavorsFrom(flavor)) {
        const QImage cached = readCached(pf::thumbnailPath(f, uri), uri, mtime);
        // The first valid box wins; a larger box is scaled down to the edge by fitted().
        if (!cached.isNull()) {
            outcome.source = ThumbnailOutcome::Cached;
            outcome.image = fitted(cached, edge);
            return outcome;
        }
    }
    QFile file;
    // The descriptor passes to the QFile, which closes it, so the file is opened only once for the
    // stat, the type and the decoding.
    if (!file.open(fd.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return outcome;
    const QString mimeType = mimeTypeOf(path, file);
    const Thumbnailer *thumbnailer = m_thumbnailers->forMimeType(mimeType);
    const bool decodable = decodableTypes().contains(mimeType.toLatin1());
    // Checked before the failure record, so a type no one can handle yields None rather than
    // Failed.
    if (!decodable && !thumbnailer)
        return outcome;
    const QByteArray failure = pf::failurePath(m_program, uri);
    // A failure record is a valid cached PNG for this URI and time, so a non-null read means an
    // earlier try failed on the same version of the file.
    if (!readCached(failure, uri, mtime).isNull()) {
        outcome.source = ThumbnailOutcome::Failed;
        return outcome;
    }
    const int box = int(flavor);
    QImage image;
    if (decodable) {
        QImageReader reader(&file);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Decoding straight at the reduced size: with a box of 256, a 3000×2000 photo gives
        // 256×170, as QSize::scaled truncates 2000·256/3000; expandedTo keeps a very thin image
        // from reaching a zero side.
        if (full.isValid() && (full.width() > box || full.height() > box))
            reader.setScaledSize(full.scaled(box, box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        image = reader.read();
    }
    file.close();
    if (image.isNull() && thumbnailer)
        image = runThumbnailer(*thumbnailer, path, uri, box);
    if (image.isNull()) {
        // The failure record is a transparent 1×1 image carrying the same texts, stored under the
        // failure path rather than in a box.
        QImage empty(1, 1, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        store(empty, failure, uri, mtime, size, mimeType);
        outcome.source = ThumbnailOutcome::Failed;
        return outcome;
    }
    image = fitted(image, box);
    // The cache receives the box-sized image while the caller gets it fitted to its own, possibly
    // smaller, edge.
    store(image, pf::thumbnailPath(flavor, uri), uri, mtime, size, mimeType);
    outcome.source = ThumbnailOutcome::Made;
    outcome.image = fitted(image, edge);
    return outcome;
}

QImage ThumbnailMaker::runThumbnailer(const Thumbnailer &thumbnailer, const QByteArray &path,
                                      const QByteArray &uri, int box) const
{
    // The temporary folder and the output in it are removed when 'work' goes out of scope, after
    // the result is read.
    QTemporaryDir work;
    if (!work.isValid())
        return {};
    const QByteArray output = QFile::encodeName(work.filePath(QStringLiteral("thumbnail.png")));
    const pf::Command command = thumbnailerCommand(thumbnailer.exec, path, uri, output, box);
    if (!pf::runToEnd(command, m_timeoutMs).succeeded())
        return {};
    QImageReader reader(QFile::decodeName(output));
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > box || full.height() > box))
        reader.setScaledSize(full.scaled(box, box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

void ThumbnailMaker::store(QImage image, const QByteArray &thumbPath, const QByteArray &uri,
                           qint64 mtime, qint64 size, const QString &mimeType) const
{
    // The cache holds 8-bit RGBA whatever the source was.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    // These texts are what readCached() later compares: the URI exactly and the time as a decimal
    // number of seconds.
    image.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(uri));
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
    image.setText(QStringLiteral("Thumb::Size"), QString::number(size));
    if (!mimeType.isEmpty())
        image.setText(QStringLiteral("Thumb::Mimetype"), mimeType);
    image.setText(QStringLiteral("Software"), QStringLiteral("Ravendole"));
    const QByteArray bytes = pngBytes(image);
    // A cache that cannot be written (full disk, read-only home) only costs the next visit
    // the same work again.
    if (!bytes.isEmpty())
        pf::writeThumbnailFile(thumbPath, bytes);
}

/*
 * Writes items into a zip file with libzip. addItem opens or creates the archive, registers the
 * optional cancel and progress callbacks, lets a ZipWriter walk the item, and then closes the
 * archive, which is when libzip reads the files and writes the result. ZipWriter picks each item's
 * kind and goes down through folders, giving each entry the item's time and Unix mode; its first
 * failure stops the walk and leaves the reason in m_error. Any failure discards the open archive
 * instead of closing it, so the file on disk stays as it was. originalsArchiveName finds a free
 * name for the archive beforehand.
 */
#include "OriginalsArchive.h"

#include "DirReader.h"
#include "FileCopy.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zip.h>

using namespace rv::platform;

namespace {

// Turns a libzip error code, such as the one zip_open reports, into its text through a temporary
// zip_error_t that is freed before returning.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

class ZipWriter
{
public:
    explicit ZipWriter(zip_t *zip) : m_zip(zip) {}

    // Adds one entry and what lies below it; false with 'm_error' set on failure.
    bool add(const QByteArray &path, const QByteArray &entry)
    {
        NodeStat st;
        if (!statPath(path, st))
            return failSystem(path, errno);
        // Kinds are tried in this order: file, link, folder. Any other kind adds nothing and
        // counts as a success, so the walk goes on.
        if (st.isFile())
            return addFile(path, entry, st);
        if (st.isLink())
            return addLink(path, entry, st);
        if (st.isFolder())
            return addFolder(path, entry, st);
        return true;   // pipes, sockets and devices have no content to keep
    }

    QString error() const { return m_error; }

private:
    bool addFile(const QByteArray &path, const QByteArray &entry, const NodeStat &st)
    {
        // libzip reads the file only when the archive is closed: check now that it can be
        // read, so that the message names the file rather than the archive.
        if (!canRead(path))
            return failSystem(path, errno);
        // The source reads the whole file from offset 0, but only at zip_close; here it only names
        // the file.
        zip_source_t *source = zip_source_file(m_zip, path.constData(), 0, -1);
        return source && addSource(entry, source, st);
    }

    bool addLink(const QByteArray &path, const QByteArray &entry, const NodeStat &st)
    {
        QByteArray text;
        if (!readLinkPath(path, st.size, text))
            return failSystem(path, errno);
        // The archive frees the buffer it is given.
        char *target = static_cast<char *>(std::malloc(size_t(qMax<qsizetype>(text.size(), 1))));
        // At least one byte is allocated, so an empty link target does not depend on what
        // malloc(0) returns; the entry's length is still text.size(), which can be 0.
        if (!target)
            return failSystem(path, ENOMEM);
        std::memcpy(target, text.constData(), size_t(text.size()));
        // With freep set to 1, the source owns 'target' once it is created; before that the buffer
        // is still ours, hence the free below.
        zip_source_t *source = zip_source_buffer(m_zip, target, zip_uint64_t(text.size()), 1);
        if (!source) {
            std::free(target);
            return failZip();
        }
        return addSource(entry, source, st);
    }

    bool addFolder(const QByteArray &path, const QByteArray &entry, const NodeStat &st)
    {
        // The folder's own entry comes before anything below it; a failure of the entry or of its
        // attributes keeps libzip's message.
        const zip_int64_t index = zip_dir_add(m_zip, entry.constData(), ZIP_FL_ENC_GUESS);
        if (index < 0 || !setAttributes(index, st))
            return failZip();
        const Fd dir(openDir(path));
        if (!dir.isValid())
            return failSystem(path, errno);
        // All names are read before any is added, so a read error fails the folder before anything
        // below it is walked.
        std::vector<QByteArray> names;
        DirReader reader(dir.get());
        const char *name = nullptr;
        NodeKind type = NodeKind::Unknown;
        while (reader.nextRaw(name, type))
            names.emplace_back(name);
        if (reader.error() != 0)
            return failSystem(path, reader.error());
        for (const QByteArray &name : names) {
            // Entry names follow the paths: folder entry 'photos' with child 'a.jpg' gives
            // 'photos/a.jpg'. The first failure below stops the whole walk.
            if (!add(path + '/' + name, entry + '/' + name))
                return false;
        }
        return true;
    }

    bool addSource(const QByteArray &entry, zip_source_t *source, const NodeStat &st)
    {
        // ZIP_FL_OVERWRITE replaces an entry of the same name already in the archive instead of
        // failing.
        const zip_int64_t index =
            zip_file_add(m_zip, entry.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
        if (index < 0) {
            // libzip does not take the source when the add fails, so it is freed here.
            zip_source_free(source);
            return failZip();
        }
        // If the attributes fail after the entry was added, the item still fails, with libzip's
        // message.
        return setAttributes(index, st) || failZip();
    }

    bool setAttributes(zip_int64_t index, const NodeStat &st)
    {
        // The Unix mode goes in the upper 16 bits of the external attributes. For example, a file
        // with mode 0100644 (0x81A4) gives 0x81A40000; the lower 16 bits stay 0.
        return zip_file_set_mtime(m_zip, zip_uint64_t(index), time_t(st.mtimeSec), 0) == 0
            && zip_file_set_external_attributes(m_zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                zip_uint32_t(st.mode) << 16) == 0;
    }

    bool failSystem(const QByteArray &path, int error)
    {
        // The reason reads as the decoded path, then " : ", then the system's text for the error
        // number.
        m_error = QFile::decodeName(path) + QStringLiteral(" : ") + errorText(error);
        return false;
    }

    bool failZip()
    {
        m_error = QString::fromLocal8Bit(zip_strerror(m_zip));
        return false;
    }

    zip_t *m_zip;
    QString m_error;
};

} // namespace

QString originalsArchiveName(const QString &folder, const QDateTime &when)
{
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // The stamp moves on one millisecond at a time until no file of that name exists, so a taken
    // "...-123.zip" leads to "...-124.zip". The loop returns only a free name.
    for (QDateTime stamp = when;; stamp = stamp.addMSecs(1)) {
        const QString name = base + QStringLiteral("_RV-(originaux)")
            + stamp.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz")) + QStringLiteral(".zip");
        if (!QFileInfo::exists(name))
            return name;
    }
}

TOriginalsArchive::TOriginalsArchive(QByteArray archivePath) : m_path(std::move(archivePath)) {}

QString TOriginalsArchive::addItem(const QByteArray &itemPath, const QByteArray &entryName,
                                   const std::atomic<bool> *cancel,
                                   const std::function<void(double)> &progress)
{
    int code = 0;
    // ZIP_CREATE opens an existing archive to add to it, or starts a new one when the file is
    // absent, so each call adds to what earlier calls wrote.
    zip_t *zip = zip_open(m_path.constData(), ZIP_CREATE, &code);
    if (!zip)
        return zipErrorText(code);
    if (cancel) {
        // The lambdas capture nothing, so they convert to libzip's plain callbacks; the state
        // pointer carries 'cancel' or 'progress', which outlive the archive because it is closed
        // or discarded before returning. A nonzero return from the cancel callback makes libzip
        // abort writing.
        zip_register_cancel_callback_with_state(
            zip, [](zip_t *, void *state) {
                return static_cast<const std::atomic<bool> *>(state)->load() ? 1 : 0;
            },
            nullptr, const_cast<std::atomic<bool> *>(cancel));
    }
    if (progress) {
        // The callback is called each time progress moves by at least 0.01, that is, each
        // hundredth of the work.
        zip_register_progress_callback_with_state(
            zip, 0.01, [](zip_t *, double done, void *state) {
                (*static_cast<const std::function<void(double)> *>(state))(done);
            },
            nullptr, const_cast<std::function<void(double)> *>(&progress));
    }
    ZipWriter writer(zip);
    if (!writer.add(itemPath, entryName)) {
        zip_discard(zip);   // leaves the file as it was
        return writer.error();
    }
    // zip_close is where the files are read and the archive is written, so read errors and a
    // cancel show up here.
    if (zip_close(zip) != 0) {
        const bool cancelled = cancel && cancel->load();
        // The reason is taken before zip_discard, which frees 'zip' together with its error.
        const QString reason = cancelled ? QStringLiteral("annulé")
                                         : QString::fromLocal8Bit(zip_strerror(zip));
        zip_discard(zip);
        return reason;
    }
    return {};
}

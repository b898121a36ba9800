/*
 * Builds the updated recently-used list by streaming the existing XBEL document through
 * RecentCopier. The copier writes every token back unchanged, except inside the bookmark whose
 * href is the used file's URI, and adds that bookmark before the closing root tag when none
 * matched. withRecentFileUse works only on bytes; addRecentFile reads the file, calls it and
 * replaces the file through QSaveFile. The copier's depth counters and flags are set by start tags
 * and cleared by the matching end tags, so one copier serves one pass.
 */
#include "RecentFiles.h"

#include "UserDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace rv::platform {

namespace {

const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString kOwner = QStringLiteral("http://freedesktop.org");

// Gives the UTC time to the millisecond followed by a literal "000", so the fraction has six
// digits: 42 ms becomes ".042000Z".
QString stamp(const QDateTime &when)
{
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'000Z'"));
}

// Copies the reader's document token by token, changing only the bookmark of the file used.
// Each level of our bookmark that lacks the part holding this program's line gets it written
// just before it closes: the application line inside <bookmark:applications>, those inside
// the freedesktop <metadata>, that inside <info>, that inside the bookmark itself.
class RecentCopier
{
public:
    // The href is compared as text with the file URI of the native path, so a bookmark matches
    // only when its href spells the path the same way.
    RecentCopier(const QByteArray &existing, QByteArray *out, const RecentFileUse &use)
        : m_reader(existing), m_writer(out), m_use(use), m_href(QString::fromLatin1(fileUri(use.nativePath)))
    {
    }

    bool run();

private:
    void startElement();
    void endElement();
    bool isOurs(QLatin1String name) const { return m_ourDepth > 0 && m_reader.name() == name; }
    void writeApplication(int count);
    void writeApplications();
    void writeMetadata();
    void writeInfo();
    void writeBookmark();

    QXmlStreamReader m_reader;
    QXmlStreamWriter m_writer;
    const RecentFileUse &m_use;
    const QString m_href;
    int m_depth = 0;
    int m_ourDepth = 0;          // depth of our bookmark while inside it, else 0
    bool m_found = false;        // our bookmark exists
    bool m_appWritten = false;   // our application line is in our bookmark
    bool m_inOwnMetadata = false;
    int m_skipDepth = 0;         // depth of the old copy of our application line while in it
};

bool RecentCopier::run()
{
    while (!m_reader.atEnd()) {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::StartElement:
            startElement();
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Invalid:
            return false;
        case QXmlStreamReader::StartDocument:
            m_writer.writeCurrentToken(m_reader);
            m_writer.writeCharacters(QStringLiteral("\n"));   // the reader drops the prolog's line breaks
            break;
        default:
            if (m_skipDepth == 0)
                m_writer.writeCurrentToken(m_reader);
        }
    }
    // A document that ends without closing its root never reaches the point where a missing
    // bookmark is added, so m_found stays false and the copy is refused.
    return !m_reader.hasError() && m_found;
}

void RecentCopier::startElement()
{
    ++m_depth;
    if (m_skipDepth > 0)
        return;
    const QXmlStreamAttributes attrs = m_reader.attributes();
    // raiseError makes the next readNext return Invalid, which ends run with false.
    if (m_depth == 1 && m_reader.name() != QLatin1String("xbel")) {
        m_reader.raiseError(QStringLiteral("not an XBEL document"));
        return;
    }
    if (m_depth == 2 && m_reader.name() == QLatin1String("bookmark") && attrs.value(QLatin1String("href")) == m_href) {
        m_found = true;
        m_ourDepth = m_depth;
        // The old modified and visited dates are dropped and rewritten with the use time; added is
        // kept, or set when absent.
        m_writer.writeStartElement(QStringLiteral("bookmark"));
        for (const QXmlStreamAttribute &a : attrs) {
            if (a.name() != QLatin1String("modified") && a.name() != QLatin1String("visited"))
                m_writer.writeAttribute(a);
        }
        if (!attrs.hasAttribute(QLatin1String("added")))
            m_writer.writeAttribute(QStringLiteral("added"), stamp(m_use.when));
        m_writer.writeAttribute(QStringLiteral("modified"), stamp(m_use.when));
        m_writer.writeAttribute(QStringLiteral("visited"), stamp(m_use.when));
        return;
    }
    // Only the freedesktop-owned metadata of our bookmark is searched for this program's line;
    // metadata of other owners is copied as it is.
    if (m_ourDepth > 0 && m_reader.name() == QLatin1String("metadata")
        && attrs.value(QLatin1String("owner")) == kOwner)
        m_inOwnMetadata = true;
    if (m_inOwnMetadata && m_reader.namespaceUri() == kBookmarkNs && m_reader.name() == QLatin1String("application")
        && attrs.value(QLatin1String("name")) == m_use.appName && !m_appWritten) {
        // A missing or unreadable count reads as 0, so the new line gets 1; an old count of 4
        // becomes 5.
        writeApplication(attrs.value(QLatin1String("count")).toInt() + 1);
        // Everything up to the old line's end tag is dropped, and the new empty element stands in
        // for it.
        m_skipDepth = m_depth;
        return;
    }
    m_writer.writeCurrentToken(m_reader);
}

void RecentCopier::endElement()
{
    // 'depth' is the depth of the element now closing; m_depth already points at its parent.
    const int depth = m_depth--;
    if (m_skipDepth > 0) {
        // The old line's own end tag is not written, because the new line was written as an empty
        // element.
        if (depth == m_skipDepth)
            m_skipDepth = 0;
        return;
    }
    // Only the innermost missing level gets content: a bookmark with <info> but no metadata gets a
    // whole metadata block at </info>, and m_appWritten then stops the outer levels from adding
    // another.
    if (m_ourDepth > 0 && !m_appWritten) {
        if (m_inOwnMetadata && m_reader.namespaceUri() == kBookmarkNs && m_reader.name() == QLatin1String("applications"))
            writeApplication(1);
        else if (m_inOwnMetadata && isOurs(QLatin1String("metadata")))
            writeApplications();
        else if (isOurs(QLatin1String("info")))
            writeMetadata();
        else if (depth == m_ourDepth)
            writeInfo();
    }
    if (isOurs(QLatin1String("metadata")))
        m_inOwnMetadata = false;
    if (depth == m_ourDepth)
        m_ourDepth = 0;
    // Reached at </xbel>: a file not yet listed gets a new bookmark as the root's last child,
    // written before the root's end tag.
    if (depth == 1 && !m_found) {
        writeBookmark();
        m_found = true;
    }
    m_writer.writeCurrentToken(m_reader);
}

void RecentCopier::writeApplication(int count)
{
    m_writer.writeEmptyElement(kBookmarkNs, QStringLiteral("application"));
    m_writer.writeAttribute(QStringLiteral("name"), m_use.appName);
    m_writer.writeAttribute(QStringLiteral("exec"), m_use.appExec);
    m_writer.writeAttribute(QStringLiteral("modified"), stamp(m_use.when));
    m_writer.writeAttribute(QStringLiteral("count"), QString::number(qMax(count, 1)));
    m_appWritten = true;
}

void RecentCopier::writeApplications()
{
    m_writer.writeStartElement(kBookmarkNs, QStringLiteral("applications"));
    writeApplication(1);
    m_writer.writeEndElement();
}

// Called only when our bookmark has no freedesktop metadata, so a MIME type is written only for
// such bookmarks; an existing mime-type element is left as it is.
void RecentCopier::writeMetadata()
{
    m_writer.writeStartElement(QStringLiteral("metadata"));
    m_writer.writeAttribute(QStringLiteral("owner"), kOwner);
    m_writer.writeEmptyElement(kMimeNs, QStringLiteral("mime-type"));
    m_writer.writeAttribute(QStringLiteral("type"), m_use.mimeType);
    writeApplications();
    m_writer.writeEndElement();
}

void RecentCopier::writeInfo()
{
    m_writer.writeStartElement(QStringLiteral("info"));
    writeMetadata();
    m_writer.writeEndElement();
}

void RecentCopier::writeBookmark()
{
    m_writer.writeCharacters(QStringLiteral("  "));
    m_writer.writeStartElement(QStringLiteral("bookmark"));
    m_writer.writeAttribute(QStringLiteral("href"), m_href);
    for (const char *date : {"added", "modified", "visited"})
        m_writer.writeAttribute(QLatin1String(date), stamp(m_use.when));
    writeInfo();
    m_writer.writeEndElement();
    m_writer.writeCharacters(QStringLiteral("\n"));
}

// Used in place of an empty or blank list; it declares the bookmark and mime namespaces that the
// inserted elements use.
QByteArray emptyDocument()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<xbel version=\"1.0\"\n"
                             "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                             "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
                             ">\n</xbel>\n");
}

} // namespace

std::optional<QByteArray> withRecentFileUse(const QByteArray &existing, const RecentFileUse &use)
{
    QByteArray out;
    // A list holding only whitespace counts as no list at all.
    RecentCopier copier(existing.trimmed().isEmpty() ? emptyDocument() : existing, &out, use);
    if (!copier.run())
        return std::nullopt;
    return out;
}

QString recentFilesPath()
{
    return dataHome() + QLatin1String("/recently-used.xbel");
}

bool addRecentFile(const QByteArray &nativePath, const QString &appName, const QString &appExec, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString path = recentFilesPath();
    QByteArray existing;
    QFile current(path);
    // A missing list is not an error: it starts from an empty document and is created private
    // below.
    const bool isNew = !current.exists();
    if (!isNew) {
        if (!current.open(QIODevice::ReadOnly))
            return fail(current.errorString());
        existing = current.readAll();
        current.close();
    }
    // Built once, on the first call; the initialisation of a local static is thread safe.
    static const QMimeDatabase mimes;
    const RecentFileUse use{nativePath, mimes.mimeTypeForFile(QFile::decodeName(nativePath)).name(),
                            appName, appExec, QDateTime::currentDateTimeUtc()};
    const std::optional<QByteArray> updated = withRecentFileUse(existing, use);
    if (!updated)
        return fail(QStringLiteral("%1 is not an XBEL document").arg(path));
    // Creates the data folder when it is missing; a failure here shows up as the open below
    // failing.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write or a failed commit leaves the old list in place, since the temporary file is
    // renamed only by commit.
    if (file.write(*updated) != updated->size() || !file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace rv::platform

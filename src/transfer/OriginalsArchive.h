#pragma once
// The originals archive: before a paste replaces items of the target folder, their current
// state can be saved into one zip file in that folder (libzip; ZIP64 is used by itself when
// sizes need it). GUI-free; may run on any thread.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

// The archive's full name for a paste into 'folder' at 'when': "<folder>/_RV-(originaux)
// 2024-05-17_14-03-27-123.zip" without the space; the stamp holds only characters valid in
// file names on every system and changes every millisecond. When such a file already exists
// (two pastes within one millisecond) the next free millisecond is taken.
QString originalsArchiveName(const QString &folder, const QDateTime &when);

class TOriginalsArchive
{
public:
    // 'archivePath' in native bytes; the file is created by the first item added.
    explicit TOriginalsArchive(QByteArray archivePath);

    // Adds the item at 'itemPath' to the archive under 'entryName' (its path relative to the
    // target folder): a file with its content, a link as a link, a folder as a folder entry
    // followed by everything below it (links not followed; pipes and devices left out).
    // Each call opens the archive, adds and closes it, so that a failing item leaves the
    // items archived before it intact. Returns an empty text on success, else the reason;
    // on failure the archive is as it was before the call. Stops when 'cancel' becomes true
    // (a failure "annulé").
    QString addItem(const QByteArray &itemPath, const QByteArray &entryName,
                    const std::atomic<bool> *cancel = nullptr,
                    const std::function<void(double)> &progress = {});

    QByteArray path() const { return m_path; }

private:
    QByteArray m_path;
};

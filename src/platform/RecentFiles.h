#pragma once
// The desktop's list of recently used files: $XDG_DATA_HOME/recently-used.xbel, the XBEL
// document of the freedesktop desktop-bookmark convention that file choosers and "recent"
// menus read. Other programs keep their entries in the same file, so an addition copies the
// document as it stands and only touches the entry of the file added: its dates and this
// program's line among the applications that opened it.
// Safe from any thread; two writers at the same moment may lose one of the two additions
// (each replaces the file whole), never the file.
#include "DirReader.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace rv::platform {

struct RecentFileUse
{
    QByteArray nativePath;   // absolute path by its bytes
    QString mimeType;        // "text/plain"
    QString appName;         // "Ravendole"
    QString appExec;         // "'ravendole %u'"
    QDateTime when;          // UTC
};

// The document 'existing' (empty: none yet) with the use recorded: the file's bookmark gets
// 'when' as its modified and visited dates and the application's count goes up by one, or a
// bookmark is added at the end. Nullopt when 'existing' is not a well-formed XBEL document:
// the caller leaves such a file alone rather than lose what it holds.
std::optional<QByteArray> withRecentFileUse(const QByteArray &existing, const RecentFileUse &use);

// Records that this program opened 'nativePath' (absolute): reads the list, adds the use and
// writes it back under a temporary name renamed into place, so that a full disk or a crash
// leaves the old list whole. A list created here is readable by its owner only. False, with
// the reason in 'error', when the list cannot be read, is not XBEL, or cannot be written.
bool addRecentFile(const QByteArray &nativePath, const QString &appName, const QString &appExec,
                   QString *error = nullptr);

// Where the list lives.
QString recentFilesPath();

} // namespace rv::platform

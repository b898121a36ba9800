#pragma once
// FolderSize: the total logical size of everything below a folder, walked on directory
// descriptors. GUI-free; may be called from any thread.
//
// Every entry counts, dot-files and dot-folders included; a link counts by its own size and
// is never followed, so every tree ends; a folder that cannot be read counts 0 and the walk
// goes on with its siblings. Large trees are walked by two walkers per core.
#include <QByteArray>
#include <QString>

#include <atomic>

// Total bytes below 'path' (never negative). An empty path gives 0. A path that does not end
// in "/" is first trimmed of leading and trailing blanks and control characters; one ending
// in "/" is used as it is. Without 'recursive' only the folder's own entries count. A link
// given as 'path' is followed (it names the folder the user looks at).
qint64 FolderSize(const QString &path, bool recursive = true);

struct FolderSizeResult
{
    qint64 bytes = 0;
    qint64 entries = 0;      // entries counted below the folder
    qint64 unreadable = 0;   // folders that could not be read
};

// The same on the path's raw bytes, with a cancel flag: returns what it has when 'cancel'
// becomes true.
FolderSizeResult FolderSizeNative(const QByteArray &path, bool recursive,
                                  const std::atomic<bool> &cancel);

// The size recorded for one file (a link by its own size), or -1 when there is no such entry.
qint64 FileSizeOf(const QString &path);

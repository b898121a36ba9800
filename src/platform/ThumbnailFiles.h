#pragma once
// The desktop's shared thumbnail cache: where a file's thumbnails live, how they are named so
// that every program of the desktop finds the same ones, and the file calls on that cache.
//
// Layout: $XDG_CACHE_HOME/thumbnails/{normal,large,x-large,xx-large}/<md5 of the URI>.png for
// the 128, 256, 512 and 1024 pixel boxes, and fail/<program>-<version>/ for the files a
// program could not make a thumbnail of. Folders are private (0700), files too (0600): a
// thumbnail shows what the user's files hold.
//
// Safe to call from any thread; the functions hold no state of their own.
#include "DirReader.h"
#include <QByteArray>
#include <QList>
#include <QString>

namespace rv::platform {

// The four boxes of the cache, by edge in pixels.
enum class ThumbnailFlavor { Normal = 128, Large = 256, XLarge = 512, XXLarge = 1024 };

// The smallest box that holds an edge of 'edge' pixels (the largest one beyond 1024).
ThumbnailFlavor flavorForEdge(int edge);
// "normal", "large", "x-large", "xx-large".
QByteArray flavorFolderName(ThumbnailFlavor flavor);
// The flavor and every larger one, smallest first: where a usable thumbnail may be found.
QList<ThumbnailFlavor> flavorsFrom(ThumbnailFlavor flavor);

// The file name of the thumbnails of 'uri': the lowercase hex MD5 of the URI and ".png".
QByteArray thumbnailFileName(const QByteArray &uri);

// $XDG_CACHE_HOME/thumbnails (the home's .cache when the variable is unset or relative).
QByteArray thumbnailRoot();
// The thumbnail path of 'uri' in the box 'flavor'.
QByteArray thumbnailPath(ThumbnailFlavor flavor, const QByteArray &uri);
// The failure record path of 'uri' for 'program' ("ravendole-1.0.0.0").
QByteArray failurePath(const QByteArray &program, const QByteArray &uri);
// Whether 'path' (absolute) lies inside the thumbnail cache: such files get no thumbnail.
bool isInsideThumbnailCache(const QByteArray &path);

// Writes 'bytes' as the file 'path' of the cache: the missing folders are made private, the
// bytes go to a temporary name beside the target (mode 0600) and are renamed over it only when
// they are complete, so a reader never sees half a thumbnail. Empty on success, else the
// reason; nothing is left behind on failure.
QString writeThumbnailFile(const QByteArray &path, const QByteArray &bytes);

// Removes every thumbnail and every failure record of the file 'path' (absolute) from the
// cache: after a file is deleted or shredded no copy of its picture may stay behind. A
// relative path does nothing. Returns how many files were removed.
int removeThumbnails(const QByteArray &path);

} // namespace rv::platform

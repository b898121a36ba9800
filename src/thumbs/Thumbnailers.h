#pragma once
// The desktop's thumbnailers: small programs that other packages install to make thumbnails
// of their documents and videos, each described by a "*.thumbnailer" key file in a
// "thumbnailers" folder of the data folders ([Thumbnailer Entry], TryExec, Exec, MimeType).
#include "Launcher.h"

#include <QHash>
#include <QStringList>

struct Thumbnailer
{
    QString exec;            // the Exec line, with %i %o %s %u codes
    QStringList mimeTypes;
};

class ThumbnailerTable
{
public:
    // The "thumbnailers" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, the user's first.
    static QStringList defaultFolders();
    // Reads the descriptions of 'folders'. For one file name the first folder wins; an entry
    // whose TryExec program is not installed, or that has no Exec line, is left out. For one
    // MIME type the first entry read wins.
    static ThumbnailerTable load(const QStringList &folders = defaultFolders());

    // The thumbnailer of 'mimeType' (its name, as the MIME database gives it), or null.
    const Thumbnailer *forMimeType(const QString &mimeType) const;
    bool isEmpty() const { return m_byType.isEmpty(); }

private:
    QList<Thumbnailer> m_entries;
    QHash<QString, qsizetype> m_byType;
};

// The command of the Exec line 'exec' for one file, each argument split as a desktop entry
// splits it (double quotes, backslash escapes) and only then its codes replaced: %i the input
// path, %u its URI, %o the output path, %s the edge in pixels, %% a percent sign. No text of
// the file ever reaches a shell or becomes a second argument. Invalid for an empty or
// unbalanced line, or when %i is asked for a path that is not valid UTF-8 (it could not be
// passed unchanged).
rv::platform::Command thumbnailerCommand(const QString &exec, const QByteArray &input,
                                         const QByteArray &uri, const QByteArray &output, int size);

#pragma once
// Change notifications for the shown folder, the expanded tree folders and the volumes.
//
// Folders are watched through QFileSystemWatcher, which only says "this folder changed": the
// notifier keeps the names of each watched folder and, once the changes settle (50 ms),
// reads the folder again and reports what was created, deleted or renamed (a rename is
// recognised by the same inode under a new name). Reading and comparing run on a worker
// thread, one at a time per folder, so a folder of 100,000 names never holds the window;
// changes made while a folder is being read are caught by one more pass. The mount table is watched through
// /proc/self/mountinfo, which wakes a poll with POLLPRI on every mount and unmount.
#include <QByteArray>
#include <QFuture>
#include <QFile>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;

class RVShellNotifier : public QObject
{
    Q_OBJECT
public:
    // The event kinds, in the order the program has always numbered them.
    enum Kind {
        AssociationChanged = 0,
        AttributesChanged = 1,
        FileChanged = 2,
        FileCreated = 3,
        FileDeleted = 4,
        FileRenamed = 5,
        DriveAdded = 6,
        DriveRemoved = 7,
        ShellDriveAdded = 8,
        DriveSpaceChanged = 9,
        MediaInserted = 10,
        MediaRemoved = 11,
        FolderCreated = 12,
        FolderDeleted = 13,
        FolderRenamed = 14,
        FolderUpdated = 15,
        NetworkShare = 16,
        ServerDisconnected = 17,
        ImageListChanged = 18,
        Unknown = 19,
    };
    Q_ENUM(Kind)

    explicit RVShellNotifier(QObject *parent = nullptr);
    ~RVShellNotifier() override;

    // Watches one folder (not its subfolders). Adding a folder twice is harmless.
    bool watchFolder(const QString &path);
    void unwatchFolder(const QString &path);
    QStringList watchedFolders() const;
    bool isWatched(const QString &path) const;
    // Stops watching every folder (the mount table stays watched while enabled).
    void clear();

    // Mount-table watching; on by default.
    void setWatchVolumes(bool on);

signals:
    // path1: the item (for a rename, its old path); path2: the new path of a rename, or empty.
    void change(RVShellNotifier::Kind kind, const QString &path1, const QString &path2);

public:
    struct Entry
    {
        bool isFolder = false;
        quint64 inode = 0;
    };
    using Snapshot = QHash<QByteArray, Entry>;
    struct Event
    {
        Kind kind;
        QString path1;
        QString path2;
    };

private:
    struct FolderState
    {
        Snapshot snapshot;
        bool ready = false;     // the first reading is in
        bool running = false;   // a reading is on its way
        bool dirty = false;     // changed again meanwhile
        quint64 id = 0;
    };

    static Snapshot readSnapshot(const QString &folder, bool *ok);
    static QList<Event> diff(const QString &folder, const Snapshot &before, const Snapshot &after);
    void startReading(const QString &folder);
    void readingDone(const QString &folder, quint64 id, bool ok, const Snapshot &after, const QList<Event> &events);
    void folderChanged(const QString &path);
    void processPending();
    void mountsChanged();
    static QStringList volumePoints();

    QFileSystemWatcher m_watcher;
    QHash<QString, FolderState> m_snapshots;
    QList<QFuture<void>> m_jobs;
    quint64 m_nextId = 0;
    QSet<QString> m_pending;
    QTimer m_settle;
    QFile m_mountInfo;
    QSocketNotifier *m_mountNotifier = nullptr;
    QStringList m_volumes;
};

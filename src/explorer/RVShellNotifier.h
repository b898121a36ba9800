#pragma once
// Change notifications for the shown folder, the expanded tree folders and the volumes.
//
// Folders are watched through the platform's folder watcher, which only says "this folder
// changed": the notifier keeps the names of each watched folder and, once the changes settle
// (50 ms), reads the folder again and reports what was created, deleted or renamed (a rename
// is recognised by the same inode under a new name). Every file-system call runs on a
// background thread, the watch itself included (reaching a folder waits as long as its mount
// does), one reading at a time per folder, so neither a folder of 100,000 names nor a share
// that stopped answering holds the window; changes made while a folder is being read are
// caught by one more pass.
//
// The first reading of a folder is its reference: a change made after watchFolder() returns
// must show as a change, not as part of that reference. The watch is set before the first
// reading, and watchFolder() waits for both at most kFirstReadingWaitMs (a local folder of
// thousands of names is read in a millisecond or two). A folder that takes longer (a huge one,
// a slow or dead share) is read on in the background: changes from then on are still caught
// by the watch and compared with that reading's own result when it lands.
//
// The mount table is watched by the platform's mount-table watcher. The notifier lives on the
// GUI thread and never waits for a reading when it goes: a late reading finds it gone and its
// result is dropped.
#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace rv::platform {
class FolderWatcher;
class MountTableWatcher;
class ReturnPath;
}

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

    // Watches one folder (not its subfolders). Adding a folder twice is harmless. False only
    // for an empty path: a folder that cannot be watched or read is found so on a background
    // thread and then dropped without an event (isWatched() turns false).
    bool watchFolder(const QString &path);
    void unwatchFolder(const QString &path);
    QStringList watchedFolders() const;
    bool isWatched(const QString &path) const;
    // Stops watching every folder (the mount table stays watched while enabled).
    void clear();

    // Mount-table watching; on by default.
    void setWatchVolumes(bool on);

    // The longest watchFolder() waits for a folder's first reading.
    static constexpr int kFirstReadingWaitMs = 20;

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
    // What a background reading brings back.
    struct Reading
    {
        bool ok = false;
        int watchId = -1;       // the watch a first reading set, or -1
        Snapshot snapshot;
        QList<Event> events;    // the changes since the previous reading
    };

private:
    struct FolderState
    {
        Snapshot snapshot;
        int watchId = -1;       // set once the first reading is in
        bool ready = false;     // the first reading is in
        bool running = false;   // a reading is on its way
        bool dirty = false;     // changed again meanwhile
        quint64 id = 0;
    };

    static Snapshot readSnapshot(const QString &folder, bool *ok);
    static QList<Event> diff(const QString &folder, const Snapshot &before, const Snapshot &after);
    void firstReadingDone(const QString &folder, quint64 id, const Reading &reading);
    void startReading(const QString &folder);
    void readingDone(const QString &folder, quint64 id, const Reading &reading);
    void watchChanged(int watchId);
    void folderChanged(const QString &path);
    void processPending();
    void mountsChanged();
    static QStringList volumePoints();

    rv::platform::FolderWatcher *m_watcher;
    std::shared_ptr<rv::platform::ReturnPath> m_return;
    QHash<QString, FolderState> m_snapshots;
    QMultiHash<int, QString> m_folderOfWatch;   // two paths may lead to one folder
    QSet<int> m_unclaimed;   // watches that changed before their first reading was in
    quint64 m_nextId = 0;
    QSet<QString> m_pending;
    QTimer m_settle;
    rv::platform::MountTableWatcher *m_mounts = nullptr;
    QStringList m_volumes;
};

#pragma once
// One worker's walk of the folders it takes from the search's queue. Internal to the search
// engine.
//
// A task is walked depth first on a FolderChain: each folder is read whole and its entries
// tested before its subfolders are entered one after the other, so the chain holds a bounded
// number of descriptors however deep the tree goes, and a folder the walk climbs back to is
// reopened only if it is still the same folder. Beside the chain, a frame per level keeps
// what the walk still has to do there: the subfolders left to enter, the folder's path for
// the results, and how many found folders hold it. While another worker is idle, the pending
// subfolder nearest the top of the task (the largest piece of work left) is given away.
#include "SearchRun.h"

#include "FolderChain.h"
#include "FolderScan.h"

#include <string>
#include <unordered_set>
#include <vector>

class SearchWalker
{
public:
    explicit SearchWalker(FileSearchEngine::Run &run);
    ~SearchWalker();
    SearchWalker(const SearchWalker &) = delete;
    SearchWalker &operator=(const SearchWalker &) = delete;

    // Walks 'task' to its end, or until the search is cancelled; the results go to the run's
    // pending list.
    void walk(rv::search::SearchTask task);
    // Moves the results gathered since the last flush to the run's pending list.
    void flush();

private:
    struct Subfolder
    {
        QByteArray name;
        quint64 inode = 0;  // as the listing gave it
        bool hit = false;   // the subfolder itself is a result
    };
    struct Frame
    {
        QByteArray path;    // with a trailing "/"; shared by the results found in it
        std::vector<Subfolder> subfolders;
        size_t next = 0;
        int found = 0;      // found folders at or above this one
        bool hasPending() const { return next < subfolders.size(); }
    };

    // The frame of the chain's level 'depth', cleared for a folder just entered. Frames are
    // kept from folder to folder so that their lists allocate only while the walk deepens.
    Frame &freshFrame(int depth);
    void enterNext();
    void climb();
    void donate();

    // Reads the current folder's listing, which examine() then tests entry by entry.
    void readListing();
    void examine(Frame &frame);
    void loadHiddenList(int fd);
    bool isTrash(int fd, const char *name, size_t length, quint64 ino, bool &topKnown, bool &isTop);
    bool record(int fd, const QByteArray &folder, const char *name, size_t length, rv::platform::NodeKind type);
    void maybeHandover(const QByteArray &folder, const char *name, size_t length);

    FileSearchEngine::Run &m_run;
    rv::platform::FolderChain m_chain;
    std::vector<Frame> m_frames;   // m_frames[i]: the chain's level i
    rv::platform::FolderScan m_scan;
    std::unordered_set<std::string> m_hidden;
    std::vector<SearchHit> m_local;
    int m_sinceClock = 0;
};

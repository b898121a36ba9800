#pragma once
// The file commands of the main window: Copy, Cut, Paste (with the originals archive), the
// Escape that cancels a pending clipboard, New folder, New document and Delete. The main
// window owns one TTransferCommands, wires its actions to the *Execute slots and ActionColler's
// enabled state to pasteEnabledChanged(), and hands it what it needs through TransferHost.
// GUI thread only. A paste or a deletion returns once its work is handed to a worker; the steps
// after it (messages, refresh) run from the event loop when the worker has ended. The main
// window stays free meanwhile: a paste or a deletion asked while another runs waits its turn
// in a queue, shown in the one progress window of all of them, and runs on the items and the
// folder it was asked for.
#include "InternalClipboard.h"
#include "TransferJobRun.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QWidget;
class TFormTransfert;

// What the commands need of the main window. Every callback may be empty.
struct TransferHost
{
    QWidget *window = nullptr;                          // parent of the dialogs
    std::function<QString()> currentFolder;             // CurrentFolder
    std::function<QList<SelectedItem>()> selection;     // SelectionList, in list order
    std::function<void()> refreshList;                  // the list's light refresh (after a paste)
    // After a deletion: freeze the list's drawing, refresh it fully with the status texts,
    // unfreeze; may throw, the light then goes off all the same.
    std::function<void()> refreshAll;
    std::function<void()> clearSelectionPane;           // the selection pane of the status bar
    std::function<void(bool on)> setNotifierLight;      // LEDNotifier
    // Opens the name of a new item for editing: in the tree for a folder, in the list for a
    // document.
    std::function<void(const QString &path, bool inTree)> editNewItem;
};

class TTransferCommands : public QObject
{
    Q_OBJECT
public:
    explicit TTransferCommands(TransferHost host, QObject *parent = nullptr);

    TInternalClipboard &clipboard() { return m_clipboard; }
    bool isPasteEnabled() const { return m_clipboard.isPending(); }
    // True while a paste or a deletion runs (others may wait behind it).
    bool isBusy() const { return m_busy; }
    // How many pastes or deletions wait behind the running one.
    int waitingCount() const { return int(m_waiting.size()); }
    // The progress window of the transfers, null before the first one.
    TFormTransfert *progressForm() const;
    // For a quit while a transfer runs: asks whether to cancel it. True when nothing runs or
    // the user agrees.
    bool confirmStop();
    // For a quit: forgets the waiting transfers and cancels the running paste or deletion
    // (the engine removes what it had half written) without further messages or steps;
    // 'stopped' runs once it has ended, at once when nothing runs.
    void stop(const std::function<void()> &stopped);

    // The menu of New document is shown at 'globalPos'; tests pick an entry themselves.
    void setMenuChooser(std::function<QString(const QStringList &templates, const QPoint &globalPos)> chooser)
    {
        m_menuChooser = std::move(chooser);
    }

public slots:
    void ActionCopierExecute();
    void ActionCouperExecute();
    void ActionCollerExecute();
    // Escape in the main window: cancels a pending clipboard. Returns true when it did, so
    // the key handler knows the key was used.
    bool cancelClipboard();
    void ActionNouveauDossierExecute();
    void ActionNouveauFichierExecute();
    void ActionSupprimerExecute();

signals:
    void pasteEnabledChanged(bool enabled);

private:
    // What a paste was asked to do, kept while it waits its turn.
    struct PasteRequest
    {
        QList<QByteArray> sources;
        bool copy = true;
        QString folder;   // the target, with a final "/"
        QString title() const;
    };
    struct QueuedWork
    {
        QString description;   // for the waiting list
        std::function<void()> start;
    };

    void record(const QString &operation);
    TFormTransfert *form();
    // Starts 'work' now when nothing runs, else puts it at the end of the queue.
    void enqueue(QueuedWork work);
    // The running work has ended: the next one starts, or the window is told all is done.
    void workEnded();
    void showWaiting();
    static QString describe(const QString &title, const QList<QByteArray> &items, const QString &to);
    void startPaste(const PasteRequest &request);
    // 'then' gets false when the paste must not take place: the archiving was cancelled, or it
    // failed and the user would rather keep the items than replace them without a copy.
    void runOriginalsArchiveStep(const PasteRequest &request, const std::function<void(bool go)> &then);
    bool archiveFailuresAccepted(const QString &title, const QList<TransferError> &failures);
    void pasteAfterArchive(const PasteRequest &request, bool go);
    void pasteEnded();
    void startDelete(const QList<QByteArray> &items);
    void deleteEnded();
    void afterDelete();
    void tellStopped();
    QString currentFolder() const;
    QString chooseTemplate(const QStringList &templates, const QPoint &globalPos);

    TransferHost m_host;
    TInternalClipboard m_clipboard;
    bool m_busy = false;
    bool m_stopping = false;
    QList<QueuedWork> m_waiting;
    QPointer<TFormTransfert> m_form;
    std::function<void()> m_stopped;
    QPointer<TransferJobRun> m_run;   // the running job, if any
    std::function<QString(const QStringList &, const QPoint &)> m_menuChooser;
};

// Texts of the New document menu entry for an empty text document and of its file name.
QString emptyDocumentMenuText();
QString emptyDocumentFileName();

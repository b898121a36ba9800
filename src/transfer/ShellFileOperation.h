#pragma once
// The one entry point of the main window for copying, moving and deleting items: our paste
// engine on a worker thread, behind a progress window, in place of the shell's file operation.
// GUI thread only. The calls return at once: the work runs on the worker, the progress window
// leaves the main window free, and what follows the work runs from the event loop.
#include "TransferJobRun.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The shell's operation codes and the flags the callers pass.
namespace ShellOperation {
constexpr int Move = 1;
constexpr int Copy = 2;
constexpr int Delete = 3;
}
constexpr int FOF_NOCONFIRMATION = 0x10;
constexpr int FOF_ALLOWUNDO = 0x40;
constexpr int FOF_FILESONLY = 0x80;
constexpr int FOF_SIMPLEPROGRESS = 0x100;

// How the transfer commands talk to the user: message boxes by default; tests install their
// own. Each function may be empty (then nothing is shown and a question answers No).
struct TransferPrompts
{
    std::function<bool(QWidget *parent, const QString &text)> question;   // Yes / No
    // Yes / No with No as the default button: for a step that may lose data.
    std::function<bool(QWidget *parent, const QString &text)> riskyQuestion;
    std::function<void(QWidget *parent, const QString &title, const QString &text,
                       const QString &details)> warning;
    std::function<void(QWidget *parent, const QString &text)> information;
};
const TransferPrompts &transferPrompts();
void setTransferPrompts(const TransferPrompts &prompts);   // empty struct: back to message boxes

// The flags a paste passes: simple progress, files only, no confirmation (items of the same
// name in the target are replaced without a question).
inline constexpr int kFlagSimpleProgress = 0x100;
inline constexpr int kFlagFilesOnly = 0x80;
inline constexpr int kFlagNoConfirmation = 0x10;
inline constexpr int kPasteFlags = kFlagSimpleProgress | kFlagFilesOnly | kFlagNoConfirmation;

// Starts 'operation' (ShellOperation::Move or Copy of 'sources' into the folder targets[0], or
// Delete of 'sources' to the trash) under a progress window titled 'title'. Items of the
// same name in the target are replaced and folders merged without a question; a Copy into
// the folder of its sources makes duplicates under free names (the word "StrMotCopie" of the
// language file). A move of an item onto itself or of a folder into its own subfolder is
// refused with a message before anything is touched. The errors of the items are listed at
// the end (in 'form' when given, else in one message), then 'ended'
// gets false when anything failed, was refused or was cancelled (the caller then switches the
// notification light off). Returns the run (the caller may stop it), or null when nothing
// was started: 'ended' has then been called already. 'flags' are accepted for the callers'
// sake: confirmation is never asked here, and a deletion always goes to the trash. With
// 'form', the work shows in that shared progress window.
TransferJobRun *ShellFileOperation(int operation, const QStringList &sources, const QStringList &targets,
                                   const QString &title, int flags, QWidget *parent,
                                   const std::function<void(bool ok)> &ended, TFormTransfert *form = nullptr);
// The same with the sources by their real bytes (names that are not UTF-8 survive).
TransferJobRun *ShellFileOperation(int operation, const QList<QByteArray> &sources, const QStringList &targets,
                                   const QString &title, int flags, QWidget *parent,
                                   const std::function<void(bool ok)> &ended, TFormTransfert *form = nullptr);

// Starts 'job' on a worker thread under a progress window titled 'title' ('form', or a window
// of its own); 'ended' gets its result on the window's thread once the job has returned, with
// 'stopped' true when TransferJobRun::stop() ended it for a quit. Returns the started run.
using TransferEnded = std::function<void(const TransferResult &result, bool stopped)>;
TransferJobRun *startTransferJob(QWidget *parent, const QString &title, const TransferJob &job,
                                 const TransferEnded &ended, TFormTransfert *form = nullptr);

// The errors of 'result' as one message (header, then "item : reason" lines), or listed in
// 'form' when given, then, when some items lost their mode, owner or times, one warning for
// the whole operation.
void showTransferErrors(QWidget *parent, const QString &title, const TransferResult &result,
                        TFormTransfert *form = nullptr);

// A text of the transfer section of the LanguageFile, or the design text when it is empty.
QString transferText(const char *key, const QString &designText);

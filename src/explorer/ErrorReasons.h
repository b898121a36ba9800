#pragma once
// The reason of a failed file-system call in the program's language.
//
// The system's own texts ("Permission denied") follow the system locale, not the program's
// language: the reasons a user meets while browsing get a text of the language file, the
// rarer ones keep the system's. Built on the GUI thread (it reads the language file), then
// copied to workers, which may call text() from any thread.
#include <QString>

struct ErrorReasons
{
    QString denied;     // EACCES, EPERM
    QString missing;    // ENOENT
    QString notFolder;  // ENOTDIR

    // The texts of the language file that the main window has open (French design texts when
    // it has none). GUI thread only.
    static ErrorReasons current();
    // The text for the error number 'error'.
    QString text(int error) const;
};

#pragma once
// Starting the desktop's programs: a terminal, the text editor, another instance of ours, the
// screen saver. Every program is started detached with an argument list, never through a
// shell, so no path or name can change what runs.
// Starting programs and reading desktop entries is safe from any thread; the screen-saver call
// uses the session bus and belongs on the GUI thread.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace rv::platform {

// A program and its arguments.
struct Command
{
    QString program;
    QStringList arguments;
    bool isValid() const { return !program.isEmpty(); }
};

// The user's terminal: $TERMINAL, then Debian's x-terminal-emulator, then the first known
// terminal installed. Invalid when none is found.
Command terminalCommand();
// The terminals terminalCommand() looks for after $TERMINAL, in its order.
QStringList knownTerminals();

// The graphical program the desktop opens plain text with (mimeapps.list, then any installed
// application that declares text/plain and needs no terminal). Invalid when none is found.
Command textEditorCommand();

// The Exec line of a desktop entry as a command with no file: field codes are dropped and
// quoting undone. Invalid for an empty or unbalanced line.
Command commandFromDesktopExec(const QString &exec);

// One application of the desktop's menus, from its .desktop file.
struct DesktopApp
{
    QString name;
    QString exec;
    QStringList mimeTypes;
};

// The applications the menus show (Type=Application, neither NoDisplay nor Hidden), sorted by
// name; for one desktop-file id the first data folder wins.
QList<DesktopApp> desktopApplications();

// The Exec line of a desktop entry with one file in place of its field code: %f/%F as the
// path, %u/%U as a file URL (which keeps every byte of the name); the path is appended when
// the line names no file. Invalid for an empty line.
Command commandForFile(const QString &exec, const QByteArray &nativePath);

// Starts 'command' detached in 'workingDir' (the current folder when empty). Returns an empty
// text on success, else the reason.
QString startDetached(const Command &command, const QString &workingDir = QString());

// Starts the screen saver through the session bus (freedesktop, then GNOME). False when no
// screen saver service answers.
bool activateScreenSaver();

// Switches the monitors off (X11 DPMS through xset). False when that is not possible here.
bool switchMonitorsOff();

// The path of gio when it is installed, else empty.
QString gioProgram();

} // namespace rv::platform

#pragma once
// Running a helper program to its end, for work done by other programs (the desktop's
// thumbnailers). The program gets an argument list, never a shell, so no file name can change
// what runs; it reads nothing (stdin is closed) and what it prints is dropped.
// Blocks the calling thread: call it from a worker, never from the GUI thread.
#include "Launcher.h"

namespace rv::platform {

struct ProcessOutcome
{
    bool started = false;
    bool timedOut = false;   // killed after the timeout
    bool crashed = false;
    int exitCode = -1;
    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

// Runs 'command' and waits at most 'timeoutMs' for it; a program still running then is killed
// (and waited for, so no zombie is left).
ProcessOutcome runToEnd(const Command &command, int timeoutMs);

// The absolute path of 'program' on PATH (or 'program' itself when it is an executable path),
// empty when there is none.
QString findProgram(const QString &program);

} // namespace rv::platform

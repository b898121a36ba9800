/*
 * Starts a helper with QProcess, waits for it under a time limit, and reduces the result to a
 * ProcessOutcome; findProgram resolves the program beforehand.
 */
#include "ProcessRun.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace rv::platform {

ProcessOutcome runToEnd(const Command &command, int timeoutMs)
{
    ProcessOutcome outcome;
    if (!command.isValid())
        return outcome;
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // The limit applies to starting and to finishing separately, so one call can wait up to twice
    // 'timeoutMs'.
    if (!process.waitForStarted(timeoutMs))
        return outcome;
    outcome.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        outcome.timedOut = true;
        process.kill();
        // Waits without limit after the kill, so the process is reaped before QProcess is
        // destroyed.
        process.waitForFinished(-1);
        return outcome;
    }
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    return outcome;
}

QString findProgram(const QString &program)
{
    if (program.contains(QLatin1Char('/')))
        return QFileInfo(program).isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(program);
}

} // namespace rv::platform

/*
 * Runs the executable as a child process and gathers its exit code and output without stopping
 * this process's event loop. runFerrywell hands serveEventsUntil a condition that polls the child,
 * so waiting and event handling alternate until the child exits, stopWhen holds or the limit
 * passes.
 */
#include "second_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

namespace fw::test {

namespace {

// A safety net against a hang, not a timing assertion.
constexpr int safetyLimitMs = 60000;

}  // namespace

QString ferrywellExecutable() { return qEnvironmentVariable("FERRYWELL_BINARY_DIR") + QStringLiteral("/src/ferrywell"); }

ProcessResult runFerrywell(const QStringList& args, const QString& workingDir, const QProcessEnvironment& environment,
                           const std::function<bool()>& stopWhen) {
    QProcess process;
    process.setProgram(ferrywellExecutable());
    process.setArguments(args);
    process.setProcessEnvironment(environment);
    if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
    process.start();
    ProcessResult result;
    // A failed start returns the defaults: exit code -1, not finished, no output.
    if (!process.waitForStarted(10000)) return result;
    serveEventsUntil([&] {
        if (process.state() == QProcess::NotRunning) return true;
        process.waitForFinished(5);
        // The state is read again because the child may have exited during the 5 ms wait; stopWhen
        // is then not asked.
        return process.state() != QProcess::NotRunning && stopWhen && stopWhen();
    });
    // Still running here means stopWhen held or the limit passed, and both end in a kill.
    const bool ended = process.state() != QProcess::NotRunning;
    if (ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.finished = !ended && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = ended ? -1 : process.exitCode();
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

bool serveEventsUntil(const std::function<bool()>& done) {
    const QDeadlineTimer limit(safetyLimitMs);
    while (!done()) {
        // Asked once more, since the condition may have come true after the loop's own check.
        if (limit.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace fw::test

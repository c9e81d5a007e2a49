#include "second_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

namespace fw::test {

QString ferrywellExecutable() { return qEnvironmentVariable("FERRYWELL_BINARY_DIR") + QStringLiteral("/src/ferrywell"); }

ProcessResult runFerrywell(const QStringList& args, const QString& workingDir, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProgram(ferrywellExecutable());
    process.setArguments(args);
    process.setProcessEnvironment(environment);
    if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
    process.start();
    ProcessResult result;
    if (!process.waitForStarted(10000)) return result;
    // A safety net against a hang, not a timing assertion.
    const QDeadlineTimer limit(60000);
    while (process.state() != QProcess::NotRunning && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(5);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

}  // namespace fw::test

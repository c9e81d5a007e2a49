#pragma once
// Starts the real ferrywell executable as a second process and waits for it while this
// process keeps serving its own event loop (the second process calls back into it over
// the session bus, so a blocking wait would only deadlock).

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace fw::test {

struct ProcessResult {
    int exitCode = -1;
    bool finished = false;  // false when it had to be ended
    QString standardError;
    QString standardOutput;
};

// The executable built next to the tests.
QString ferrywellExecutable();

// stopWhen, checked while the process runs: once it holds, the process is ended and the
// result is not finished (a test's way to stop at the first wrong step).
ProcessResult runFerrywell(const QStringList& args, const QString& workingDir = {},
                           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                           const std::function<bool()>& stopWhen = {});

// Serves this process's events until done() holds; false when it did not within a limit
// (a safety net against hanging, not a timing assertion).
bool serveEventsUntil(const std::function<bool()>& done);

}  // namespace fw::test

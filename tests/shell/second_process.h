#pragma once
// Starts the real ferrywell executable as a second process and waits for it while this
// process keeps serving its own event loop (the second process calls back into it over
// the session bus, so a blocking wait would only deadlock).

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace fw::test {

struct ProcessResult {
    int exitCode = -1;
    bool finished = false;
    QString standardError;
    QString standardOutput;
};

// The executable built next to the tests.
QString ferrywellExecutable();

ProcessResult runFerrywell(const QStringList& args, const QString& workingDir = {},
                           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace fw::test

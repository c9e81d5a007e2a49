/*
 * Runs a peer program as a child process for the life of the object: the constructor blocks until
 * the first output line or a timeout, and the destructor stops the process.
 */
#include "support/desktop_peer.h"

#include <QDir>

namespace fw::test {

QString DesktopPeer::programPath(const QString& program) {
    return QDir(qEnvironmentVariable("FERRYWELL_BINARY_DIR")).filePath(QStringLiteral("tests/desktop_peers/") + program);
}

DesktopPeer::DesktopPeer(const QString& program, const QStringList& arguments) {
    process_.setProgram(programPath(program));
    process_.setArguments(arguments);
    // Keeps error text out of the output, which must begin with "ready", and leaves it for
    // errorOutput().
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(10000)) return;
    // The ten seconds apply to each wait, not to the whole loop; a peer that exits early ends it
    // too.
    QByteArray output;
    while (!output.contains('\n') && process_.waitForReadyRead(10000)) output += process_.readAllStandardOutput();
    started_ = output.startsWith("ready");
}

DesktopPeer::~DesktopPeer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // A peer that has not ended five seconds after the polite request is killed.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString DesktopPeer::errorOutput() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

bool inPrivateSession() { return qEnvironmentVariable("FERRYWELL_PRIVATE_SESSION") == QLatin1String("1"); }

}  // namespace fw::test

/*
 * Runs a Python script as a child process, writes it commands one per line and takes its output as
 * one JSON object per line. readLines cuts the raw output into objects and queues them in unread_;
 * the constructor, click and waitForLayout take from that queue through waitFor. A wait discards
 * the lines it passes over, so callers must wait for events in the order the script prints them.
 */
#include "panel_menu_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>

namespace fw::test {

namespace {

// Generous: a loaded machine must not fail a test that only waits for an event.
constexpr int kLineBound = 20000;

}  // namespace

QString dbusmenuPython() { return QStringLiteral(FERRYWELL_DBUSMENU_PYTHON); }

PanelMenuClient::PanelMenuClient(const QString& service, const QString& path) {
    process_.setProgram(dbusmenuPython());
    process_.setArguments({QStringLiteral(FERRYWELL_SOURCE_DIR "/tests/shell/dbusmenu_panel_client.py"), service, path});
    process_.start();
    if (!process_.waitForStarted(10000)) return;
    // Stays false when the process does not start within 10 s or no "ready" line comes.
    started_ = !waitFor([](const QJsonObject& line) { return line.contains(QStringLiteral("ready")); }).isEmpty();
}

PanelMenuClient::~PanelMenuClient() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString PanelMenuClient::errorOutput() { return QString::fromUtf8(process_.readAllStandardError()); }

bool PanelMenuClient::readLines(int limitMs) {
    const QDeadlineTimer limit(limitMs);
    bool any = false;
    while (!any && !limit.hasExpired() && process_.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process_.waitForReadyRead(5);
        partial_ += process_.readAllStandardOutput();
        qsizetype end;
        // A read can end mid-line: of {"a":1}\n{"b" the first object is queued, and {"b" stays in
        // partial_ until its newline arrives.
        while ((end = partial_.indexOf('\n')) >= 0) {
            const QJsonDocument line = QJsonDocument::fromJson(partial_.left(end));
            partial_.remove(0, end + 1);
            if (!line.isObject()) continue;
            unread_.push_back(line.object());
            any = true;
        }
    }
    return any;
}

QJsonObject PanelMenuClient::waitFor(const std::function<bool(const QJsonObject&)>& wanted) {
    const QDeadlineTimer limit(kLineBound);
    for (;;) {
        for (auto it = unread_.begin(); it != unread_.end(); ++it) {
            if (!wanted(*it)) continue;
            const QJsonObject found = *it;
            // Lines before the one found are passed over for good.
            unread_.erase(unread_.begin(), it + 1);
            return found;
        }
        // None of these matched, so the next turn tests new lines only.
        unread_.clear();
        // The bound covers the whole call: after 15 s of unwanted lines, 5 s remain.
        if (limit.hasExpired() || !readLines(int(limit.remainingTime()))) return {};
    }
}

QJsonArray PanelMenuClient::waitForLayout(const std::function<bool(const QJsonArray&)>& wanted) {
    // On a timeout the missing key converts to an empty array.
    return waitFor([&](const QJsonObject& line) {
               return line.contains(QStringLiteral("layout")) && wanted(line.value(QStringLiteral("layout")).toArray());
           })
        .value(QStringLiteral("layout"))
        .toArray();
}

void PanelMenuClient::send(const QByteArray& command) { process_.write(command + '\n'); }

bool PanelMenuClient::click(int id) {
    send("click " + QByteArray::number(id));
    // The library's answer for this item, or the script's word that it has no such item.
    const QJsonObject result = waitFor([id](const QJsonObject& line) {
        // Another item's result is passed over, but an error line without a result ends the wait
        // whatever it concerns.
        return line.contains(QStringLiteral("result")) ? line.value(QStringLiteral("result")).toInt() == id
                                                       : line.contains(QStringLiteral("error"));
    });
    // A missing key reads as undefined, which isNull() does not accept: success needs an explicit
    // null error.
    return result.contains(QStringLiteral("result")) && result.value(QStringLiteral("error")).isNull();
}

QJsonObject PanelMenuClient::itemLabelled(const QJsonArray& layout, const QString& label) {
    for (const QJsonValue& item : layout)
        if (item[QStringLiteral("label")].toString() == label) return item.toObject();
    return {};
}

QStringList PanelMenuClient::labels(const QJsonArray& layout) {
    QStringList all;
    // An item without a label adds an empty string, so positions match the layout's.
    for (const QJsonValue& item : layout) all << item[QStringLiteral("label")].toString();
    return all;
}

}  // namespace fw::test

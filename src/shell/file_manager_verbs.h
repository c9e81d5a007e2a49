#pragma once
// The two file-manager verbs, "ferrywell --get-link FILE…" and
// "ferrywell --send-to-devices FILE…", once they have reached the running instance.
// ServiceProvider keeps the name of the desktop "Services" these verbs stand in for; it
// has nothing to do with the web service.

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace fw {

class AppModel;

class ServiceProvider {
public:
    explicit ServiceProvider(AppModel& model) : model_(model) {}

    // Each returns the error text to answer with, or none when a send started.
    std::optional<QString> getLink(const QList<QUrl>& urls) { return handleService(urls, false); }
    std::optional<QString> sendToDevices(const QList<QUrl>& urls) { return handleService(urls, true); }

    static QString noFilesText() { return QStringLiteral("No files were selected."); }
    // What a call with these URLs is answered with before any send starts: the error text
    // when no local file is among them, else none.
    static std::optional<QString> refusal(const QList<QUrl>& urls);

private:
    // Only local file URLs count; with none, nothing is sent.
    std::optional<QString> handleService(const QList<QUrl>& urls, bool toSelf);
    AppModel& model_;
};

}  // namespace fw

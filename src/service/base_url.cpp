/*
 * Settles once per process which origin the client talks to and whether it may be used. The first
 * call to origin reads the setting, strips it and checks it, and later calls share that stored
 * result. serviceBaseURL refuses an unusable origin with an exception, while serviceHost reads the
 * text without that check.
 */
#include "service/base_url.h"

#include "service/errors.h"

#include <QStringList>
#include <QUrl>

#include <cstdlib>

#ifndef FERRYWELL_DEFAULT_SERVICE_URL
#define FERRYWELL_DEFAULT_SERVICE_URL "https://ferrywell.example"
#endif

namespace fw {

namespace {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    if (host == QLatin1String("::1")) return true;
    // 127.0.0.0/8 written as four decimal numbers.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 0 || n > 255 || part.isEmpty() || part.size() > 3) return false;
    }
    return parts.first() == QLatin1String("127");
}

std::string configuredOrigin() {
    const char* fromEnvironment = std::getenv("FERRYWELL_SERVICE_URL");
    // A variable that is set but empty counts as unset.
    std::string origin = (fromEnvironment && *fromEnvironment) ? fromEnvironment : FERRYWELL_DEFAULT_SERVICE_URL;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    return origin;
}

struct Origin {
    std::string text;
    bool usable;
};

const Origin& origin() {
    // Initialisation of a local static is thread-safe and runs once, so later changes to the
    // environment have no effect. The verdict is stored rather than thrown, because a throwing
    // initialiser would run again on the next call.
    static const Origin value = [] {
        std::string text = configuredOrigin();
        return Origin{text, isAcceptableServiceOrigin(text)};
    }();
    return value;
}

}  // namespace

bool isAcceptableServiceOrigin(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (!url.path().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

const std::string& serviceBaseURL() {
    const Origin& o = origin();
    if (!o.usable) throw TransportError(TransportError::Kind::badURL);
    return o.text;
}

const std::string& apiBaseURL() { return serviceBaseURL(); }

QString serviceHost() {
    return QUrl(QString::fromStdString(origin().text)).host();
}

}  // namespace fw

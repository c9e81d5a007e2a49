#include "shell/launch_request.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace fw {

namespace {

// "scheme:" at the start, the way URI schemes are written. A Windows-like "C:" does not
// occur on Linux, and a path that starts with a letter and a colon is far rarer than a URL.
bool looksLikeURL(const QString& arg) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(arg).hasMatch();
}

QString fileURLOfPath(const QString& path, const QString& workingDir) {
    const QString absolute = QDir::cleanPath(QDir(workingDir).absoluteFilePath(path));
    return QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded);
}

// A verb's argument: a path, or a file URL as a file manager may hand it over. Anything
// else is no file and is left out.
std::optional<QString> verbFile(const QString& arg, const QString& workingDir) {
    if (!looksLikeURL(arg)) return fileURLOfPath(arg, workingDir);
    const QUrl url(arg);
    if (url.isLocalFile()) return url.toString(QUrl::FullyEncoded);
    return std::nullopt;
}

}  // namespace

LaunchRequest parseLaunchRequest(const QStringList& args, const QString& workingDir) {
    LaunchRequest request;
    if (args.isEmpty()) return request;

    const QString& first = args.front();
    if (first == QLatin1String("--get-link") || first == QLatin1String("--send-to-devices")) {
        request.kind = first == QLatin1String("--get-link") ? LaunchRequest::Kind::getLink
                                                             : LaunchRequest::Kind::sendToDevices;
        bool onlyFiles = false;
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (!onlyFiles && args[i] == QLatin1String("--")) {
                onlyFiles = true;
                continue;
            }
            if (const auto file = verbFile(args[i], workingDir)) request.items.push_back(*file);
        }
        return request;
    }
    if (first == QLatin1String("--action") && args.size() >= 2) {
        request.kind = LaunchRequest::Kind::action;
        request.action = args[1];
        return request;
    }
    if (first == QLatin1String("--gapplication-service") && args.size() == 1) {
        request.kind = LaunchRequest::Kind::busActivation;
        return request;
    }

    bool onlyItems = false;
    for (const QString& arg : args) {
        if (!onlyItems && arg == QLatin1String("--")) {
            onlyItems = true;
            continue;
        }
        if (!onlyItems && arg.startsWith(QLatin1Char('-'))) {
            request.warnings.push_back(QStringLiteral("ferrywell: unknown option %1 ignored").arg(arg));
            continue;
        }
        // URLs travel exactly as written: the model compares their scheme and host as text.
        request.items.push_back(looksLikeURL(arg) ? arg : fileURLOfPath(arg, workingDir));
    }
    if (!request.items.isEmpty()) request.kind = LaunchRequest::Kind::open;
    return request;
}

}  // namespace fw

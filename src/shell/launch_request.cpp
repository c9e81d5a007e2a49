#include "shell/launch_request.h"

#include "service/site_links.h"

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

// A relative path is joined to the working folder as plain text: QDir would take a name
// that starts with ":" for one of Qt's resources.
QString fileURLOfPath(const QString& path, const QString& workingDir) {
    const QString joined = path.startsWith(QLatin1Char('/')) ? path : workingDir + QLatin1Char('/') + path;
    return QUrl::fromLocalFile(QDir::cleanPath(joined)).toString(QUrl::FullyEncoded);
}

// A verb's argument: a path, or a file URL as a file manager may hand it over. Anything
// else is no file and is left out; a file URL that names no file says so in a line.
std::optional<QString> verbFile(const QString& arg, const QString& workingDir, QStringList& warnings) {
    if (!looksLikeURL(arg)) return fileURLOfPath(arg, workingDir);
    const QUrl url(arg);
    if (!url.isLocalFile()) return std::nullopt;
    if (url.isValid() && url.toLocalFile().startsWith(QLatin1Char('/'))) return url.toString(QUrl::FullyEncoded);
    warnings.push_back(QStringLiteral("ferrywell: %1 names no file; left out").arg(arg));
    return std::nullopt;
}

// A self-test switch written another way ("--selftest=x", "-selftest", "--SELFTEST"): it
// is no switch, and the application starts as it would without it.
bool resemblesSelfTestSwitch(const QString& arg) {
    QString bare = arg.section(QLatin1Char('='), 0, 0).toLower();
    while (bare.startsWith(QLatin1Char('-'))) bare.remove(0, 1);
    return bare == QLatin1String("selftest") || bare == QLatin1String("selftest-offline");
}

// The switches QCoreApplication, QGuiApplication, QApplication and the X11 platform of
// Qt 6.4 take out of the arguments, each with one dash or two (Qt 4's -sync, -ncols and
// -cmap are no longer among them: Qt leaves them, so they are options we do not know). A
// switch with a value takes the next argument, whatever it says; when it is the last
// argument, some are taken alone and the others are left as they are.
struct QtSwitch {
    const char* name;
    bool takesValue;
    bool equalsForm = false;    // also written "-name=value"
    bool takenAlone = false;    // a value switch without its value is taken all the same
};
constexpr QtSwitch qtSwitches[] = {
    {"qmljsdebugger", true, true},
    {"platform", true, false, true},
    {"platformpluginpath", true, false, true},
    {"platformtheme", true, false, true},
    {"plugin", true, false, true},
    {"qwindowgeometry", true, false, true},
    {"qwindowicon", true, false, true},
    {"qwindowtitle", true, false, true},
    {"reverse", false},
    {"session", true},
    {"testability", false},
    {"style", true, true},
    {"stylesheet", true, true},
    {"widgetcount", false},
    {"qdevel", false},
    {"qdebug", false},
    // X11
    {"display", true},
    {"geometry", true, false, true},
    {"title", true, false, true},
    {"icon", true, false, true},
    {"name", true},
    {"visual", true},
    {"nograb", false},
    {"dograb", false},
};

struct QtSwitchMatch {
    const QtSwitch* which = nullptr;
    bool valueAttached = false;  // "-style=fusion"
};

QtSwitchMatch matchQtSwitch(const QString& arg) {
    if (!arg.startsWith(QLatin1Char('-'))) return {};
    const QString bare = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const QtSwitch& candidate : qtSwitches) {
        const QLatin1String name(candidate.name);
        if (bare == name) return {&candidate, false};
        if (candidate.equalsForm && bare.startsWith(name) && bare.mid(name.size()).startsWith(QLatin1Char('=')))
            return {&candidate, true};
    }
    return {};
}

using Kind = LaunchRequest::Kind;

LaunchRequest only(Kind kind) {
    LaunchRequest request;
    request.kind = kind;
    return request;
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
            if (const auto file = verbFile(args[i], workingDir, request.warnings)) request.items.push_back(*file);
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
        if (!onlyItems && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) return only(Kind::help);
        if (!onlyItems && arg == QLatin1String("--version")) return only(Kind::version);
        if (!onlyItems && resemblesSelfTestSwitch(arg)) {
            request.warnings.push_back(QStringLiteral("ferrywell: %1 is not a switch; ignored").arg(arg));
            continue;
        }
        if (!onlyItems && arg.startsWith(QLatin1Char('-'))) {
            // Checked before anything starts: a mistyped switch must not open the window.
            LaunchRequest refused = only(Kind::badOption);
            refused.error = arg == QLatin1String("--action")
                                ? QStringLiteral("ferrywell: --action needs the name of an action (try --help)")
                                : QStringLiteral("ferrywell: unknown option %1 (try --help)").arg(arg);
            return refused;
        }
        // URLs travel exactly as written: the model compares their scheme and host as text.
        request.items.push_back(looksLikeURL(arg) ? arg : fileURLOfPath(arg, workingDir));
    }
    if (!request.items.isEmpty()) request.kind = LaunchRequest::Kind::open;
    return request;
}

SplitArguments splitQtSwitches(const QStringList& args) {
    SplitArguments split;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--")) {
            split.own += args.mid(i);
            break;
        }
        const QtSwitchMatch match = matchQtSwitch(args[i]);
        const bool lastArgument = i + 1 >= args.size();
        const bool leftWithoutValue =
            match.which && match.which->takesValue && !match.valueAttached && lastArgument && !match.which->takenAlone;
        if (!match.which || leftWithoutValue) {
            split.own.push_back(args[i]);
            continue;
        }
        split.qtPositions.push_back(i);
        if (!match.which->takesValue || match.valueAttached || lastArgument) continue;
        split.qtPositions.push_back(++i);
        // Qt goes by the last of each.
        const QLatin1String name(match.which->name);
        if (name == QLatin1String("platform")) split.platform = args[i];
        if (name == QLatin1String("display")) split.display = args[i];
    }
    return split;
}

QString usageText() {
    return QStringLiteral(
        "Usage: ferrywell [FILE or ferrywell: LINK ...]\n"
        "Send files and folders with a link or a six-digit code.\n"
        "\n"
        "  FILE, ferrywell:LINK       open files to send, or a ferrywell: link\n"
        "  --get-link FILE...         get a link for the files (the link is copied)\n"
        "  --send-to-devices FILE...  send the files to your own devices\n"
        "  --action send-files|receive\n"
        "                             open the window for sending or receiving\n"
        "  --gapplication-service     start for the session bus and wait for its call\n"
        "  --selftest [FOLDER]        run the self-test against the service, in FOLDER\n"
        "  --selftest-offline [FOLDER]\n"
        "                             run the self-test without the network\n"
        "  --help                     show this text\n"
        "  --version                  show the version\n"
        "  --                         take what follows as files, even names with a dash\n"
        "\n"
        "A running Ferrywell takes the request; otherwise it starts.\n");
}

QString noSuchActionText(const QString& name) { return QStringLiteral("Ferrywell has no action “%1”.").arg(name); }

QString versionText() { return QStringLiteral("ferrywell %1\n").arg(appVersion()); }

}  // namespace fw

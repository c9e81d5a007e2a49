/*
 * Assembles links, version text and computer labels from small pure functions, then keeps each
 * result in a function-local static. Links are the service origin joined to a fixed path. Labels
 * start from the machine-info file, fall back to the host name, and are cut by firstCharacters.
 * The accessors return references to those statics, so a later change of host name or file is not
 * seen until the process restarts.
 */
#include "service/site_links.h"

#include "service/base_url.h"
#include "text/text_cut.h"

#include <QFile>
#include <QList>
#include <QSysInfo>

#ifndef FERRYWELL_APP_VERSION
#define FERRYWELL_APP_VERSION ""
#endif

namespace fw {

namespace {

constexpr int kLabelLength = 60;

// Nothing is inserted between origin and path, so each path starts with its own slash.
QString siteLink(const char* path) { return siteBaseURL() + QLatin1String(path); }

// The value of one shell-style assignment: quotes removed, backslash escapes resolved.
QString unquoted(const QByteArray& raw) {
    QByteArray out;
    char quote = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        // Single quotes are tested first because a backslash is an ordinary character inside them.
        // Elsewhere it makes the next character literal, so "a\"b" in double quotes gives a"b. A
        // backslash at the very end is kept, and an unclosed quote runs to the end.
        if (quote == '\'') {
            if (c == '\'') quote = 0; else out.append(c);
        } else if (c == '\\' && i + 1 < raw.size()) {
            out.append(raw.at(++i));
        } else if (quote == '"') {
            if (c == '"') quote = 0; else out.append(c);
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else {
            out.append(c);
        }
    }
    // Decoding waits until all bytes are gathered, so a multi-byte UTF-8 character is never
    // decoded in halves.
    return QString::fromUtf8(out);
}

}  // namespace

const QString& siteBaseURL() {
    static const QString value = QString::fromStdString(serviceBaseURL());
    return value;
}

const QString& pricingURL() {
    static const QString value = siteLink("/pricing");
    return value;
}

const QString& termsURL() {
    static const QString value = siteLink("/legal/terms");
    return value;
}

const QString& privacyURL() {
    static const QString value = siteLink("/legal/privacy");
    return value;
}

const QString& updateManifestURL() {
    static const QString value = siteLink("/downloads/desktop.json");
    return value;
}

const QString& latestDownloadURL() {
    static const QString value = siteLink("/downloads/Ferrywell-mac.zip");
    return value;
}

QString appVersionFrom(const char* buildVersion) {
    // Null, empty and blank build versions all end up as the fallback below.
    const QString version = buildVersion ? QString::fromUtf8(buildVersion).trimmed() : QString();
    return version.isEmpty() ? QStringLiteral("1.0.0") : version;
}

const QString& appVersion() {
    static const QString value = appVersionFrom(FERRYWELL_APP_VERSION);
    return value;
}

QString prettyHostnameFromMachineInfo(const QByteArray& contents) {
    QString found;
    for (const QByteArray& line : contents.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("PRETTY_HOSTNAME=")) continue;
        // sizeof counts the terminating NUL, hence the minus 1: 17 - 1 skips the 16 characters of
        // the key.
        found = unquoted(trimmed.mid(int(sizeof("PRETTY_HOSTNAME=") - 1)));  // the last assignment wins
    }
    return found;
}

QString hostDisplayNameFrom(const QString& prettyName, const QString& hostName) {
    return prettyName.isEmpty() ? hostName : prettyName;
}

const QString& hostDisplayName() {
    static const QString value = [] {
        QString pretty;
        QFile file(QStringLiteral("/etc/machine-info"));
        // A file that cannot be opened leaves pretty empty, which selects the host name below.
        if (file.open(QIODevice::ReadOnly)) pretty = prettyHostnameFromMachineInfo(file.readAll());
        return hostDisplayNameFrom(pretty, QSysInfo::machineHostName());
    }();
    return value;
}

QString deviceLabelFor(const QString& hostName) {
    return firstCharacters(QStringLiteral("Mac \u00B7 ") + hostName, kLabelLength);
}

QString signInClientNameFor(const QString& hostName) {
    // The cut comes after the closing parenthesis is added: the prefix takes 19 characters, so a
    // 40-character name just fits and a longer one loses the parenthesis.
    return firstCharacters(QStringLiteral("Ferrywell for Mac (") + hostName + QLatin1Char(')'), kLabelLength);
}

const QString& deviceLabel() {
    static const QString value = deviceLabelFor(hostDisplayName());
    return value;
}

const QString& signInClientName() {
    static const QString value = signInClientNameFor(hostDisplayName());
    return value;
}

}  // namespace fw

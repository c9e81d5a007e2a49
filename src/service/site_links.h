#pragma once
// Process-wide values several parts of the application show or send: links into the
// service's web site (all made from the one service origin), the application's version and
// the two labels of this computer. Each is made once, on first use, safely under concurrent
// first use, and never changes afterwards.

#include <QByteArray>
#include <QString>

namespace fw {

const QString& siteBaseURL();
const QString& pricingURL();
const QString& termsURL();
const QString& privacyURL();
const QString& updateManifestURL();
// The newest version's download when the manifest names none.
const QString& latestDownloadURL();

const QString& appVersion();
// The computer's pretty name, else its host name.
const QString& hostDisplayName();
// "Mac · " + hostDisplayName, cut to 60 characters: the "device" of sends to own devices.
const QString& deviceLabel();
// "Ferrywell for Mac (" + hostDisplayName + ")", cut to 60 characters: the sign-in's "name".
const QString& signInClientName();

// The pure pieces the cached values are made of.
QString appVersionFrom(const char* buildVersion);
QString deviceLabelFor(const QString& hostName);
QString signInClientNameFor(const QString& hostName);
QString hostDisplayNameFrom(const QString& prettyName, const QString& hostName);
// PRETTY_HOSTNAME of a machine-info file (environment-style KEY=VALUE lines, values maybe
// quoted); empty when it is not set.
QString prettyHostnameFromMachineInfo(const QByteArray& contents);

}  // namespace fw

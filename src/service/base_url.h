#pragma once
// The service origin every request and site link is made from.

#include <QString>

#include <string>

namespace fw {

// FERRYWELL_SERVICE_URL from the environment when set, else the build setting, with any
// trailing "/" removed. Made once per process. Throws TransportError(badURL) when it is
// not an absolute URL, or when it is not https on a host other than a loopback address
// (a token must never travel in the clear).
const std::string& serviceBaseURL();
// Every request path is resolved against this; equal to serviceBaseURL().
const std::string& apiBaseURL();
// The host of the origin, as shown in user texts ("… paste a <host> link.").
QString serviceHost();

// Whether an origin is acceptable, without the once-per-process cache (for tests).
bool isAcceptableServiceOrigin(const std::string& origin);

}  // namespace fw

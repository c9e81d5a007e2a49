#pragma once
// The account-side requests that the model sends itself: the device-code sign-in (start
// and poll), the sign-out, the devices inbox and the update manifest. Each is a blocking,
// cancellable call like the APIClient operations; the request builders are separate so
// that the fire-and-forget sign-out can hand a finished request to a background worker.

#include "service/account_records.h"
#include "service/transfer_records.h"
#include "service/transport.h"

#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace fw {

// POST /api/cli/login, never with a bearer token; a non-2xx answer throws APIError.
DeviceLoginStart startDeviceLogin(std::stop_token stop = {});

// What one poll of the sign-in brought back: the status (whatever it is) and the body
// read as a token answer, or none when the body is not one.
struct DeviceLoginPoll {
    int status = 0;
    std::optional<DeviceLoginToken> record;
};

// POST /api/cli/token with {"deviceCode"}, never with a bearer token. Only a failed
// exchange throws (TransportError); every status comes back.
DeviceLoginPoll pollDeviceLogin(const QString& deviceCode, std::stop_token stop = {});

// POST /api/cli/logout with the token being signed out, no body.
HttpRequest makeLogoutRequest(const QString& token);

// GET /api/me/inbox with the account's token: the items sent to the user's own devices.
std::vector<TransferMeta> fetchInbox(const QString& token, std::stop_token stop = {});

// GET of the update manifest: not made by the request builder (no Authorization, 15 s).
HttpRequest makeUpdateManifestRequest();
// The manifest when the answer is exactly 200 with a readable body, else none. Only a
// failed exchange throws.
std::optional<UpdateInfo> fetchUpdateManifest(std::stop_token stop = {});

}  // namespace fw

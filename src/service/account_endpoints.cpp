/*
 * Sends the sign-in, inbox and update-manifest requests and decodes their answers into records.
 * startDeviceLogin yields the device code that pollDeviceLogin takes, and the token a poll may
 * bring back is what fetchInbox and makeLogoutRequest expect. makeLogoutRequest sends nothing
 * itself.
 */
#include "service/account_endpoints.h"

#include "service/api_client.h"
#include "service/json_record.h"
#include "service/site_links.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace fw {

namespace {

// The sign-in requests never carry the account's token, also while one is held.
const APIClient& anonymousClient() {
    // Built on the first call and shared by both sign-in requests; C++ runs this initialization
    // once even when threads race here.
    static const APIClient client;
    return client;
}

}  // namespace

DeviceLoginStart startDeviceLogin(std::stop_token stop) {
    return anonymousClient().postJSON<DeviceLoginStart>("/api/cli/login", QJsonObject{{"name", signInClientName()}},
                                                        {}, stop);
}

DeviceLoginPoll pollDeviceLogin(const QString& deviceCode, std::stop_token stop) {
    HttpRequest request = anonymousClient().makeRequest("/api/cli/token", "POST", {{"Content-Type", "application/json"}});
    request.body = QJsonDocument(QJsonObject{{"deviceCode", deviceCode}}).toJson(QJsonDocument::Compact);
    // Uses perform instead of postJSON, which throws on a non-2xx status: an answer such as
    // "authorization_pending" must reach the caller as a normal result, whatever its status.
    const HttpResponse response = perform(request, stop);
    DeviceLoginPoll poll;
    poll.status = response.status;
    try {
        // A record does not imply a token, since every key of DeviceLoginToken is optional.
        poll.record = decodeRecord<DeviceLoginToken>(response.body);
    } catch (const std::exception&) {
        // An HTML error page or an empty body: no record, the status alone decides.
    }
    return poll;
}

HttpRequest makeLogoutRequest(const QString& token) {
    return APIClient(token).makeRequest("/api/cli/logout", "POST");
}

std::vector<TransferMeta> fetchInbox(const QString& token, std::stop_token stop) {
    const APIClient client(token);
    return client.send<InboxResponse>(client.makeRequest("/api/me/inbox", "GET"), stop).items;
}

HttpRequest makeUpdateManifestRequest() {
    HttpRequest request;
    request.method = "GET";
    request.url = updateManifestURL().toStdString();
    request.headers.set("User-Agent", kUserAgent);
    request.timeout = std::chrono::seconds(15);
    return request;
}

std::optional<UpdateInfo> fetchUpdateManifest(std::stop_token stop) {
    const HttpResponse response = perform(makeUpdateManifestRequest(), stop);
    // Stricter than a 2xx check: a 204, for example, gives none.
    if (response.status != 200) return std::nullopt;
    try {
        return decodeRecord<UpdateInfo>(response.body);
    } catch (const std::exception&) {
        // An unreadable manifest looks the same to the caller as a non-200 answer.
        return std::nullopt;
    }
}

}  // namespace fw

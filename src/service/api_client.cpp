/*
 * Turns each service operation into one HTTP request and the JSON answer into a typed value. An
 * operation builds its path from encoded segments, makeRequest or makeJSONPost adds the origin,
 * headers and time limit, and send runs the request through sendRaw before decoding the body. The
 * methods are const and keep nothing between calls; the token is the one field they read. Failures
 * leave as exceptions: an unusable origin while the request is built, a refused status in sendRaw,
 * a malformed body while decoding.
 */
#include "service/api_client.h"

#include "service/errors.h"

#include <QJsonDocument>

#include <algorithm>

namespace fw {

// keep is asked about single UTF-8 bytes, not characters, so a character outside ASCII is judged
// byte by byte: "é" is C3 A9 and becomes "%C3%A9" when both are refused. The reserve covers the
// worst case of three output characters for each byte.
std::string percentEncode(const QString& text, const std::function<bool(unsigned char)>& keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    out.reserve(static_cast<size_t>(utf8.size()) * 3);
    for (const char ch : utf8) {
        // char may be signed; without this cast a byte such as C3 would be negative and c >> 4
        // would index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The slash is escaped as well, so an id can't add path levels: "a/b" gives "a%2Fb", ".." gives
// "%2E%2E", and "a.b" stays as it is. An empty segment gives an empty string.
std::string encodePathSegment(const QString& segment) {
    // A segment of dots only would step to the same or the parent segment: encode them too.
    const bool onlyDots = !segment.isEmpty() && std::all_of(segment.begin(), segment.end(), [](QChar c) { return c == u'.'; });
    return percentEncode(segment, [onlyDots](unsigned char c) { return isUnreserved(c) && !(onlyDots && c == '.'); });
}

std::string transferPath(const QString& id) { return "/api/transfers/" + encodePathSegment(id); }

HttpRequest APIClient::makeRequest(const std::string& path, const std::string& method, const HttpHeaders& headers) const {
    HttpRequest request;
    // apiBaseURL throws TransportError(badURL) for an unusable origin, so the failure comes before
    // a token is put into any request.
    request.url = apiBaseURL() + path;
    request.method = method;
    request.timeout = std::chrono::seconds(60);
    request.headers.set("User-Agent", kUserAgent);
    if (token) request.headers.set("Authorization", "Bearer " + token->toStdString());
    // The caller's headers go in last, and set replaces an earlier value of the same name, so a
    // caller can override the defaults above.
    for (const auto& [name, value] : headers.pairs()) request.headers.set(name, value);
    return request;
}

HttpResponse APIClient::sendRaw(const HttpRequest& request, std::stop_token stop) const {
    HttpResponse response = perform(request, stop);
    // Redirect statuses count as failures here too: a 304 throws just as a 500 does.
    if (response.status < 200 || response.status > 299) throw APIError::fromResponse(response.status, response.body);
    return response;
}

HttpRequest APIClient::makeJSONPost(const std::string& path, const std::optional<QJsonObject>& body,
                                    const HttpHeaders& headers) const {
    HttpRequest request = makeRequest(path, "POST", headers);
    // Without a body the POST carries neither content nor a Content-Type, which is how
    // extendTransfer uses it.
    if (body) {
        request.headers.set("Content-Type", "application/json");
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    return request;
}

namespace {

HttpHeaders ownerHeaders(const std::optional<QString>& ownerToken) {
    HttpHeaders headers;
    if (ownerToken) headers.set("X-Owner-Token", ownerToken->toStdString());
    return headers;
}

}  // namespace

MeResponse APIClient::fetchMe(std::stop_token stop) const {
    return send<MeResponse>(makeRequest("/api/me", "GET"), stop);
}

std::vector<TransferMeta> APIClient::fetchAccountTransfers(std::stop_token stop) const {
    return send<AccountTransfersResponse>(makeRequest("/api/me/transfers", "GET"), stop).transfers;
}

QString APIClient::lookupCode(const QString& code, std::stop_token stop) const {
    return send<CodeLookup>(makeRequest("/api/code/" + encodePathSegment(code), "GET"), stop).id;
}

TransferMeta APIClient::fetchTransfer(const QString& id, std::stop_token stop) const {
    return send<TransferMeta>(makeRequest(transferPath(id), "GET"), stop);
}

QString APIClient::unlock(const QString& id, const QString& password, std::stop_token stop) const {
    return postJSON<UnlockResponse>(transferPath(id) + "/unlock", PasswordBody{password}.toJson(), {}, stop).token;
}

double APIClient::extendTransfer(const QString& id, const std::optional<QString>& ownerToken, std::stop_token stop) const {
    return postJSON<ExtendResponse>(transferPath(id) + "/extend", std::nullopt, ownerHeaders(ownerToken), stop).expiresAt;
}

void APIClient::deleteTransfer(const QString& id, const std::optional<QString>& ownerToken, std::stop_token stop) const {
    // Decoding as OKResponse lets an empty answer count as success. The value is dropped, but a
    // non-empty body that is not a JSON object still throws DecodingError.
    send<OKResponse>(makeRequest(transferPath(id), "DELETE", ownerHeaders(ownerToken)), stop);
}

}  // namespace fw

#pragma once
// The service client: builds every request against the configured origin and sends it.

#include "service/base_url.h"
#include "service/records.h"
#include "service/transport.h"

#include <QString>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>

namespace fw {

inline constexpr const char* kUserAgent = "Ferrywell-Desktop/1.0 (macOS)";

// Every UTF-8 byte of text that `keep` refuses becomes "%" and two upper-case hex digits.
std::string percentEncode(const QString& text, const std::function<bool(unsigned char)>& keep);
// The unreserved characters of RFC 3986: letters, digits, "-", ".", "_", "~".
bool isUnreserved(unsigned char c);

// One path segment: RFC 3986 unreserved bytes stay, every other UTF-8 byte becomes %XX,
// and a segment made only of dots has its dots written as %2E.
std::string encodePathSegment(const QString& segment);

// Decodes a success body into T; for OKResponse an empty body means acknowledged.
template <class T>
T decodeAnswer(const QByteArray& body) {
    if constexpr (std::is_same_v<T, OKResponse>) {
        if (body.isEmpty()) return OKResponse{true};
    }
    return decodeRecord<T>(body);
}

class APIClient {
public:
    APIClient() = default;
    explicit APIClient(std::optional<QString> token) : token(std::move(token)) {}

    std::optional<QString> token;

    // path begins with "/" and is already made of encoded segments (and maybe a query).
    HttpRequest makeRequest(const std::string& path, const std::string& method,
                            const HttpHeaders& headers = {}) const;

    // Sends on the shared connections; a status outside 200-299 throws APIError.
    HttpResponse sendRaw(const HttpRequest& request, std::stop_token stop = {}) const;

    template <class T>
    T send(const HttpRequest& request, std::stop_token stop = {}) const {
        return decodeAnswer<T>(sendRaw(request, stop).body);
    }

    // POST with a JSON body (when given) and decode the answer.
    template <class T>
    T postJSON(const std::string& path, const std::optional<QJsonObject>& body,
               const HttpHeaders& headers = {}, std::stop_token stop = {}) const {
        return send<T>(makeJSONPost(path, body, headers), stop);
    }
    HttpRequest makeJSONPost(const std::string& path, const std::optional<QJsonObject>& body,
                             const HttpHeaders& headers = {}) const;

    MeResponse fetchMe(std::stop_token stop = {}) const;
    std::vector<TransferMeta> fetchAccountTransfers(std::stop_token stop = {}) const;
    QString lookupCode(const QString& code, std::stop_token stop = {}) const;
    TransferMeta fetchTransfer(const QString& id, std::stop_token stop = {}) const;
    QString unlock(const QString& id, const QString& password, std::stop_token stop = {}) const;
    double extendTransfer(const QString& id, const std::optional<QString>& ownerToken,
                          std::stop_token stop = {}) const;
    void deleteTransfer(const QString& id, const std::optional<QString>& ownerToken,
                        std::stop_token stop = {}) const;
};

// The path of one transfer, and of things below it: transferPath(id) + "/parts/12".
std::string transferPath(const QString& id);

}  // namespace fw

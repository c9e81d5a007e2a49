/*
 * Declares the helpers that send a JSON object as an HTTP answer and convert between std::string
 * and QString.
 */
#pragma once
#include <QJsonObject>
#include <cstdint>
#include <optional>
#include <string>

namespace httplib {
// References need no full type, so includers are spared httplib.h.
struct Response;
}

namespace fw::local {

void answerJSON(httplib::Response &res, int status, const QJsonObject &object);
// {"error": code, "message": message} plus "limit" when given.
void answerError(httplib::Response &res, int status, const std::string &code,
                 const std::string &message, std::optional<int64_t> limit = std::nullopt);

QString qs(const std::string &text);
std::string ss(const QString &text);

}  // namespace fw::local

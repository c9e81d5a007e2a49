/*
 * Builds the service's JSON answers with Qt's JSON types and hands them to httplib as compact
 * UTF-8 text.
 */
#include "json_answer.h"

#include <QJsonDocument>
#include <httplib.h>

namespace fw::local {

QString qs(const std::string &text) { return QString::fromStdString(text); }
std::string ss(const QString &text) { return text.toStdString(); }

void answerJSON(httplib::Response &res, int status, const QJsonObject &object) {
    res.status = status;
    res.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
}

void answerError(httplib::Response &res, int status, const std::string &code,
                 const std::string &message, std::optional<int64_t> limit) {
    QJsonObject body{{"error", qs(code)}, {"message", qs(message)}};
    // The cast picks QJsonValue's qint64 constructor; where int64_t is long, the plain value would
    // be ambiguous between the number overloads.
    if (limit) body.insert("limit", static_cast<qint64>(*limit));
    answerJSON(res, status, body);
}

}  // namespace fw::local

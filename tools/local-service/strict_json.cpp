/*
 * Turns a JSON object into typed C++ values and throws BadRequest at the first thing that does not
 * fit. Both constructors check the whole key set before a value can be read, so the getters deal
 * only with absence and type. Required getters go through present(), optional ones test for the
 * key first, and failures name the key and the place it was read from.
 */
#include "strict_json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <limits>

namespace fw::local {

StrictObject::StrictObject(std::string_view text,
                           std::initializer_list<std::string_view> allowedKeys)
    : where_("body") {
    // An array such as [1] parses without error, hence the separate isObject() test; empty text
    // fails as a parse error.
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw BadRequest("The body is not a JSON object.");
    object_ = document.object();
    checkKeys(allowedKeys);
}

StrictObject::StrictObject(QJsonObject object,
                           std::initializer_list<std::string_view> allowedKeys, std::string where)
    : object_(std::move(object)), where_(std::move(where)) {
    checkKeys(allowedKeys);
}

// Looks at this level only; a nested object needs its own StrictObject. Refusing null here means
// an optional key is left out by omitting it, not by sending null.
void StrictObject::checkKeys(std::initializer_list<std::string_view> allowedKeys) const {
    for (auto it = object_.begin(); it != object_.end(); ++it) {
        const auto key = it.key().toStdString();
        if (std::find(allowedKeys.begin(), allowedKeys.end(), key) == allowedKeys.end())
            throw BadRequest("Unknown key \"" + key + "\" in " + where_ + ".");
        if (it.value().isNull()) throw BadRequest("\"" + key + "\" is null in " + where_ + ".");
    }
}

void StrictObject::fail(const char *key, const char *what) const {
    throw BadRequest(std::string("\"") + key + "\" in " + where_ + " " + what + ".");
}

QJsonValue StrictObject::present(const char *key) const {
    const auto value = object_.value(QLatin1String(key));
    // Undefined means the key is absent, which Qt keeps apart from a JSON null.
    if (value.isUndefined()) fail(key, "is missing");
    return value;
}

std::string StrictObject::requiredString(const char *key) const {
    const auto value = present(key);
    if (!value.isString()) fail(key, "must be a string");
    return value.toString().toStdString();
}

// An empty string counts as present, and a present value of the wrong type still throws.
std::optional<std::string> StrictObject::optionalString(const char *key) const {
    if (!object_.contains(QLatin1String(key))) return std::nullopt;
    return requiredString(key);
}

// toInteger() returns its default when the value is no whole 64-bit number, so two different
// defaults expose that: 7 gives 7 and 7, while 1.5 gives the minimum and the maximum. One default
// alone could not be told from a real value equal to it. Zero and negatives pass, so ranges are up
// to the caller.
int64_t StrictObject::requiredInteger(const char *key) const {
    const auto value = present(key);
    constexpr auto sentinelA = std::numeric_limits<qint64>::min();
    constexpr auto sentinelB = std::numeric_limits<qint64>::max();
    const auto a = value.toInteger(sentinelA);
    const auto b = value.toInteger(sentinelB);
    if (!value.isDouble() || a != b) fail(key, "must be a whole number");
    return a;
}

std::optional<bool> StrictObject::optionalBool(const char *key) const {
    if (!object_.contains(QLatin1String(key))) return std::nullopt;
    const auto value = object_.value(QLatin1String(key));
    if (!value.isBool()) fail(key, "must be true or false");
    return value.toBool();
}

// Elements are not checked here, and an empty array passes.
QJsonArray StrictObject::requiredArray(const char *key) const {
    const auto value = present(key);
    if (!value.isArray()) fail(key, "must be an array");
    return value.toArray();
}

}  // namespace fw::local

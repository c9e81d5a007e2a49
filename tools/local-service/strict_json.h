#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fw::local {

// A request body the service refuses with 400; the text becomes the message.
struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a request object strictly, the way the client promises to write it:
// only the named keys, no nulls, exact types, whole numbers for integers.
class StrictObject {
public:
    // Parses text as one JSON object.
    StrictObject(std::string_view text, std::initializer_list<std::string_view> allowedKeys);
    // An object nested in a body; `where` names it in messages.
    StrictObject(QJsonObject object, std::initializer_list<std::string_view> allowedKeys,
                 std::string where);

    std::string requiredString(const char *key) const;
    std::optional<std::string> optionalString(const char *key) const;
    int64_t requiredInteger(const char *key) const;
    std::optional<bool> optionalBool(const char *key) const;
    QJsonArray requiredArray(const char *key) const;

private:
    void checkKeys(std::initializer_list<std::string_view> allowedKeys) const;
    QJsonValue present(const char *key) const;  // throws when missing
    [[noreturn]] void fail(const char *key, const char *what) const;

    QJsonObject object_;
    std::string where_;
};

}  // namespace fw::local

/*
 * Maps the account records from JSON objects through JsonReader and, for the user, the limits and
 * the account answer, back through JsonWriter. Nested records go through optionalRecord and
 * putRecord, so a change to UserInfo or Limits also changes MeResponse and the sign-in token. The
 * other records are only read.
 */
#include "service/account_records.h"

#include "service/json_record.h"

namespace fw {

UserInfo UserInfo::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "UserInfo");
    // The values fill the struct by position, so they must follow its declaration order; email,
    // name and picture share a type, and a swap would still compile.
    return {in.requiredString("id"), in.optionalString("email"), in.optionalString("name"),
            in.optionalString("picture")};
}

QJsonObject UserInfo::toJson() const {
    JsonWriter out;
    out.putString("id", id);
    out.putString("email", email);
    out.putString("name", name);
    out.putString("picture", picture);
    return out.object();
}

Limits Limits::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "Limits");
    return {in.requiredInteger("maxBytes"), in.requiredIntegers("expiries")};
}

// The keys must match those in fromJson, or a cached account answer would not read back.
QJsonObject Limits::toJson() const {
    JsonWriter out;
    out.putInteger("maxBytes", maxBytes);
    out.putIntegers("expiries", expiries);
    return out.object();
}

MeResponse MeResponse::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "MeResponse");
    // An absent signedIn stays distinct from false.
    return {in.optionalBool("signedIn"), in.optionalRecord<UserInfo>("user"), in.optionalStringMap("plans"),
            in.optionalRecord<Limits>("limits")};
}

QJsonObject MeResponse::toJson() const {
    JsonWriter out;
    out.putBool("signedIn", signedIn);
    out.putRecord("user", user);
    out.putStringMap("plans", plans);
    out.putRecord("limits", limits);
    return out.object();
}

DeviceLoginStart DeviceLoginStart::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "DeviceLoginStart");
    // Read across, then down: interval comes before expiresIn, and both are optional doubles, so
    // the compiler would not notice an exchange.
    return {in.requiredString("deviceCode"),        in.requiredString("userCode"),
            in.requiredString("verifyUrl"),         in.optionalString("verifyUrlComplete"),
            in.optionalNumber("interval"),          in.optionalNumber("expiresIn")};
}

DeviceLoginToken DeviceLoginToken::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "DeviceLoginToken");
    // One type covers success and refusal, so token and error are both optional.
    return {in.optionalString("token"),        in.optionalRecord<UserInfo>("user"),
            in.optionalStringMap("plans"),     in.optionalRecord<Limits>("limits"),
            in.optionalString("error"),        in.optionalString("message")};
}

UpdateInfo UpdateInfo::fromJson(const QJsonObject& object) {
    const JsonReader in(object, "UpdateInfo");
    // Only the version is required; a manifest may omit its link or notes.
    return {in.requiredString("version"), in.optionalString("mac"), in.optionalString("notes")};
}

}  // namespace fw

#pragma once
// The JSON records of the account side of the protocol: the account answer (also kept as
// the "cachedMe" setting while signed in), the user and limits inside it, the two answers
// of the device-code sign-in, and the update manifest.

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace fw {

struct UserInfo {
    QString id;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> picture;

    static UserInfo fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
    bool operator==(const UserInfo&) const = default;
};

// The limits of a plan; the model trusts them only when maxBytes > 0 and expiries is not empty.
struct Limits {
    int64_t maxBytes = 0;
    std::vector<int64_t> expiries;  // seconds

    static Limits fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
    bool operator==(const Limits&) const = default;
};

// The answer of GET /api/me, signed in or not.
struct MeResponse {
    std::optional<bool> signedIn;
    std::optional<UserInfo> user;
    std::optional<std::map<QString, QString>> plans;  // plan name by kind of service ("transfer", ...)
    std::optional<Limits> limits;

    static MeResponse fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
    bool operator==(const MeResponse&) const = default;
};

// The answer of the sign-in start.
struct DeviceLoginStart {
    QString deviceCode;
    QString userCode;
    QString verifyUrl;
    std::optional<QString> verifyUrlComplete;
    std::optional<double> interval;   // seconds between polls
    std::optional<double> expiresIn;  // seconds until the device code expires

    static DeviceLoginStart fromJson(const QJsonObject& object);
};

// The answer of a sign-in poll, read whatever its status; every key optional.
struct DeviceLoginToken {
    std::optional<QString> token;
    std::optional<UserInfo> user;
    std::optional<std::map<QString, QString>> plans;
    std::optional<Limits> limits;
    std::optional<QString> error;  // "authorization_pending", "slow_down", ...
    std::optional<QString> message;

    static DeviceLoginToken fromJson(const QJsonObject& object);
};

// The update manifest on the site.
struct UpdateInfo {
    QString version;
    std::optional<QString> mac;  // link to the download of that version
    std::optional<QString> notes;

    static UpdateInfo fromJson(const QJsonObject& object);
    bool operator==(const UpdateInfo&) const = default;
};

}  // namespace fw

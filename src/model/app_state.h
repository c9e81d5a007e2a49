#pragma once
// The model's small state types: the main window's tabs, the Receive screen's lookup and
// the sign-in sheet.

#include "service/records.h"

#include <QString>

#include <array>
#include <optional>

namespace fw {

enum class AppTab { send, receive, devices, history };

inline constexpr std::array<AppTab, 4> kAllTabs{AppTab::send, AppTab::receive, AppTab::devices, AppTab::history};

QString rawValue(AppTab tab);
std::optional<AppTab> appTabFromRawValue(const QString& raw);

struct LookupState {
    enum class Kind { idle, loading, found, failed };
    Kind kind = Kind::idle;
    std::optional<TransferMeta> meta;  // found only
    QString message;                   // failed only

    static LookupState idle() { return {}; }
    static LookupState loading() { return {Kind::loading, std::nullopt, {}}; }
    static LookupState found(TransferMeta meta) { return {Kind::found, std::move(meta), {}}; }
    static LookupState failed(QString message) { return {Kind::failed, std::nullopt, std::move(message)}; }
    bool operator==(const LookupState&) const = default;
};

struct SignInState {
    enum class Kind { starting, waiting, failed };
    Kind kind = Kind::starting;
    QString userCode;  // waiting only
    QString url;       // waiting only: the verification URL that was opened
    QString message;   // failed only

    static SignInState starting() { return {}; }
    static SignInState waiting(QString userCode, QString url) {
        return {Kind::waiting, std::move(userCode), std::move(url), {}};
    }
    static SignInState failed(QString message) { return {Kind::failed, {}, {}, std::move(message)}; }
    bool operator==(const SignInState&) const = default;
};

}  // namespace fw

#pragma once
#include "service_state.h"

#include <QJsonObject>

namespace fw::local {

QJsonObject limitsJSON(const Limits &limits);
QJsonObject userJSON(const AccountSpec &account);
QJsonObject plansJSON(const AccountSpec &account);
// The transfer as its description, the inbox and the account's list show it.
QJsonObject transferMetaJSON(const Transfer &transfer, const std::string &baseURL, double now);
std::string shareURL(const std::string &baseURL, const Transfer &transfer);
std::string codeURL(const std::string &baseURL, const Transfer &transfer);

}  // namespace fw::local

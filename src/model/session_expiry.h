#pragma once
// How the account refresh and the inbox poll recognise a sign-in the service no longer
// accepts, and the notice the session then ends with.

#include <QString>

#include <exception>

namespace fw {

inline const QString kSessionExpiredNotice =
    QStringLiteral("Your sign-in expired. Sign in again to use your account.");

// True for a service answer with status 401.
bool isUnauthorized(const std::exception_ptr& error);

}  // namespace fw

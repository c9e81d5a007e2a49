#pragma once
// Comparing version texts such as "1.10" and "1.9.2" the way the update check does.

#include <QString>

namespace fw {

// True when a names a newer version than b. Both are split at ".", empty pieces dropped;
// each piece is a signed 64-bit decimal (an optional sign, then digits only), anything
// else counting as 0; missing positions count as 0; the first differing position decides.
bool isNewerVersion(const QString& a, const QString& b);

}  // namespace fw

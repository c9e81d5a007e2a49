#include "model/link_expiry.h"

#include <QTimeZone>

#include <cmath>

namespace fw {

std::optional<QDateTime> momentOf(double msSince1970) {
    // The negated test also refuses NaN.
    if (!(std::abs(msSince1970) <= 8.64e15)) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(msSince1970), QTimeZone::utc());
}

bool LinkExpiry::hasPassed(const QDateTime& now) const {
    // False for NaN. Any two dates' counts are exact in a double.
    return ms_ < static_cast<double>(now.toMSecsSinceEpoch());
}

}  // namespace fw

#pragma once
// Text from outside (a name, a device) placed inside a sentence of ours. Inside a first
// strong isolate … pop directional isolate the text keeps its own direction, and the
// parts around it (" · ", a size, a code) keep their order and place whatever script it
// is written in: "تقرير.pdf · 59 KB" otherwise reads from the right, size first.

#include <QChar>
#include <QString>

namespace fw {

inline constexpr QChar kLeftToRightMark{0x200E};
inline constexpr QChar kRightToLeftMark{0x200F};

// FSI + text + PDI.
QString isolated(const QString& text);

}  // namespace fw

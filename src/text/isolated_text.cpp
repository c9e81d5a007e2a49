#include "text/isolated_text.h"

namespace fw {

QString isolated(const QString& text) { return QChar(0x2068) + text + QChar(0x2069); }

}  // namespace fw

/*
 * Splits a six-unit code into two groups of three.
 */
#include "text/code_text.h"

namespace fw {

QString groupedCode(const QString& code) {
    if (code.size() != 6) return code;
    return code.left(3) + QLatin1Char(' ') + code.right(3);
}

}  // namespace fw

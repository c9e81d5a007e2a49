#pragma once
// How a transfer's code is written for people.

#include <QString>

namespace fw {

// A six-character code as "123 456"; any other code unchanged.
QString groupedCode(const QString& code);

}  // namespace fw

#pragma once
// Tooltips that show a text from outside as it is written.

#include <QString>

namespace fw {

// text as a tooltip that reads as typed. Qt shows a tooltip that looks like markup
// as rich text, so a received name such as "<img src=…>" would be drawn (and would
// load what it names) instead of being shown; such a text is escaped into a one-line
// rich text that draws the same characters.
QString plainToolTip(const QString& text);

}  // namespace fw

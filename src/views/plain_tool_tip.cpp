/*
 * Passes text through unless Qt could take it for markup, then escapes it, spaces kept.
 */
#include "views/plain_tool_tip.h"

#include <QTextDocument>

namespace fw {

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace fw

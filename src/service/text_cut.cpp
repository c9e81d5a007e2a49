#include "service/text_cut.h"

#include <QTextBoundaryFinder>

namespace fw {

QString firstCharacters(const QString& text, int n) {
    if (n <= 0) return QString();
    if (text.size() <= n) return text;  // n code units are at most n characters
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    while (finder.toNextBoundary() != -1) {
        if (++taken == n) return text.left(finder.position());
    }
    return text;
}

qsizetype characterCount(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

}  // namespace fw

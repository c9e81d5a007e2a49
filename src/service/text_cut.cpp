/*
 * Finds grapheme boundaries with Qt's finder and discards those inside a surrogate pair. Counting
 * and cutting build on the list from characterEnds, while isCharacterBoundary asks the finder
 * about one position and applies the same surrogate rule.
 */
#include "service/text_cut.h"

#include <QTextBoundaryFinder>

namespace fw {

namespace {

bool splitsSurrogatePair(const QString& text, qsizetype position) {
    return position > 0 && position < text.size() && text.at(position - 1).isHighSurrogate() &&
           text.at(position).isLowSurrogate();
}

}  // namespace

std::vector<qsizetype> characterEnds(const QString& text) {
    std::vector<qsizetype> ends;
    if (text.isEmpty()) return ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder starts at 0 and returns -1 when exhausted, which ends the loop. For "e", a
    // combining accent and "x" the ends are 2 and 3.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (!splitsSurrogatePair(text, next)) ends.push_back(next);
    }
    return ends;
}

bool isCharacterBoundary(const QString& text, qsizetype position) {
    if (position <= 0 || position >= text.size()) return position == 0 || position == text.size();
    if (splitsSurrogatePair(text, position)) return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

QString firstCharacters(const QString& text, int n) {
    if (n <= 0) return QString();
    if (text.size() <= n) return text;  // n code units are at most n characters
    const std::vector<qsizetype> ends = characterEnds(text);
    if (ends.size() <= static_cast<size_t>(n)) return text;
    // There are more than n ends here, so index n - 1 exists.
    return text.left(ends[static_cast<size_t>(n) - 1]);
}

qsizetype characterCount(const QString& text) { return static_cast<qsizetype>(characterEnds(text).size()); }

}  // namespace fw

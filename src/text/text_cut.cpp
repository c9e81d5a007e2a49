#include "text/text_cut.h"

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
    return text.left(ends[static_cast<size_t>(n) - 1]);
}

qsizetype characterCount(const QString& text) { return static_cast<qsizetype>(characterEnds(text).size()); }

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// The text's cut between whole characters: the first head and the last tail of them
// around an ellipsis, or the text itself when it has no more than head + tail.
QString cutAround(const QString& text, qsizetype head, qsizetype tail) {
    head = qMax<qsizetype>(0, head);
    tail = qMax<qsizetype>(0, tail);
    const std::vector<qsizetype> ends = characterEnds(text);
    const qsizetype count = static_cast<qsizetype>(ends.size());
    if (count <= head + tail) return text;
    const qsizetype headEnd = head == 0 ? 0 : ends[static_cast<size_t>(head - 1)];
    const qsizetype tailStart = ends[static_cast<size_t>(count - tail - 1)];
    return text.left(headEnd) + kEllipsis + text.mid(tailStart);
}

}  // namespace

QString middleCut(const QString& text, qsizetype keep) { return cutAround(text, keep - keep / 2, keep / 2); }

QString endCut(const QString& text, qsizetype keep) { return cutAround(text, keep, 0); }

QString startCut(const QString& text, qsizetype keep) { return cutAround(text, 0, keep); }

QString shortenedInTheMiddle(const QString& text, qsizetype length) {
    if (characterCount(text) <= length) return text;
    return middleCut(text, qMax<qsizetype>(0, length - 1));
}

}  // namespace fw

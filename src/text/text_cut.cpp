#include "text/text_cut.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>

namespace fw {

namespace {

// What the grapheme rules below ask of a code point.
struct CodePoint {
    int32_t kind;  // its Grapheme_Cluster_Break value
    bool pictograph;

    static CodePoint of(UChar32 c) {
        // ASCII, the bulk of most names, without a look-up: no pictograph, no mark.
        if (c < 0x80) {
            if (c == '\r') return {U_GCB_CR, false};
            if (c == '\n') return {U_GCB_LF, false};
            return {c < 0x20 || c == 0x7F ? U_GCB_CONTROL : U_GCB_OTHER, false};
        }
        return {u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK),
                static_cast<bool>(u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC))};
    }
};

// The grapheme rules that keep an emoji sequence and a letter's marks together, applied
// over Qt's finder: Qt 6.4 tailors the breaks of some scripts (Devanagari, Thai, Tamil,
// …) by script runs, and a run takes in the emoji, flags and marks that follow it, which
// it then parts at every code point. The rules only take breaks away, never add one.
class SequenceSoFar {
public:
    // Whether c stays in the character before it: a mark, a joiner, a skin tone or a tag
    // after anything but a line break or a control; anything but a line break or a control
    // after a prepended sign (the Arabic number sign U+0600, the Malayalam dot reph, …),
    // which belongs to what follows it; a pictograph after a pictograph and a zero-width
    // joiner; the second regional indicator of a flag.
    bool holdsOn(CodePoint c) const {
        if (previous_ == U_GCB_CR || previous_ == U_GCB_LF || previous_ == U_GCB_CONTROL) return false;
        if (c.kind == U_GCB_CR || c.kind == U_GCB_LF || c.kind == U_GCB_CONTROL) return false;
        if (previous_ == U_GCB_PREPEND) return true;
        if (c.kind == U_GCB_EXTEND || c.kind == U_GCB_ZWJ || c.kind == U_GCB_SPACING_MARK) return true;
        if (joinedPictograph_ && c.pictograph) return true;
        return c.kind == U_GCB_REGIONAL_INDICATOR && regionalIndicators_ % 2 == 1;
    }

    void take(CodePoint c) {
        joinedPictograph_ = pictographThenMarks_ && c.kind == U_GCB_ZWJ;
        pictographThenMarks_ = c.pictograph || (pictographThenMarks_ && c.kind == U_GCB_EXTEND);
        regionalIndicators_ = c.kind == U_GCB_REGIONAL_INDICATOR ? regionalIndicators_ + 1 : 0;
        previous_ = c.kind;
    }

private:
    int32_t previous_ = U_GCB_CONTROL;
    bool pictographThenMarks_ = false;  // the text ends in a pictograph and its marks
    bool joinedPictograph_ = false;  // … followed by a zero-width joiner
    size_t regionalIndicators_ = 0;  // at the text's end
};

}  // namespace

std::vector<qsizetype> characterEnds(const QString& text) {
    std::vector<qsizetype> ends;
    if (text.isEmpty()) return ends;
    std::vector<bool> breaks(static_cast<size_t>(text.size()) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
        breaks[static_cast<size_t>(next)] = true;
    // Code point by code point, so that no end parts a surrogate pair: Qt's finder
    // reports one there when a character outside the BMP stands next to some scripts.
    SequenceSoFar sequence;
    for (qsizetype at = 0; at < text.size();) {
        const bool pair =
            text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
        const CodePoint c =
            CodePoint::of(pair ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1)) : text.at(at).unicode());
        if (at > 0 && breaks[static_cast<size_t>(at)] && !sequence.holdsOn(c)) ends.push_back(at);
        sequence.take(c);
        at += pair ? 2 : 1;
    }
    ends.push_back(text.size());
    return ends;
}

bool isCharacterBoundary(const QString& text, qsizetype position) {
    if (position <= 0 || position >= text.size()) return position == 0 || position == text.size();
    const std::vector<qsizetype> ends = characterEnds(text);
    return std::binary_search(ends.begin(), ends.end(), position);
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

QString withoutTrailingWhiteSpace(const QString& text) {
    if (text.isEmpty() || !text.back().isSpace()) return text;
    const std::vector<qsizetype> ends = characterEnds(text);
    qsizetype end = text.size();
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        const qsizetype start = std::next(it) == ends.rend() ? 0 : *std::next(it);
        const QStringView character = QStringView(text).sliced(start, *it - start);
        if (!std::all_of(character.begin(), character.end(), [](QChar c) { return c.isSpace(); })) break;
        end = start;
    }
    return text.left(end);
}

QString shortenedInTheMiddle(const QString& text, qsizetype length) {
    if (characterCount(text) <= length) return text;
    return middleCut(text, qMax<qsizetype>(0, length - 1));
}

}  // namespace fw

#pragma once
// Cutting text by user-perceived characters, so that a cut never splits a letter from its
// combining marks or an emoji sequence (joined by zero-width joiners, a flag, a skin
// tone), whatever script stands before it. Every cut and count of characters that the
// program makes itself goes through characterEnds: file names, what it sends (a title, a
// message, a device's label), the typed code or link, menu titles, the name inside a line
// of our words, and a label of several lines cut to fit them (where those lines break is
// Qt's text layout's choice). A whole text shortened to the width of one line (a label, a
// list row, a placeholder) is cut by Qt's elidedText instead, which follows Qt's own
// finder.

#include <QString>

#include <vector>

namespace fw {

// The end positions (in UTF-16 units, after 0) of the text's grapheme clusters, in order.
// Never a position between the two halves of a surrogate pair, nor inside an emoji
// sequence or before a mark.
std::vector<qsizetype> characterEnds(const QString& text);

// Whether position lies between two characters (0 and the end included).
bool isCharacterBoundary(const QString& text, qsizetype position);

// The first n grapheme clusters of text (all of it when it has n or fewer; empty for n <= 0).
QString firstCharacters(const QString& text, int n);

// The number of grapheme clusters in text.
qsizetype characterCount(const QString& text);

// Cuts to `keep` whole characters (grapheme clusters) around an ellipsis "…": text itself
// when it has no more than keep characters. middleCut keeps the first half (the larger
// one when keep is odd) and the last, so that a name's start and its extension stay;
// endCut keeps the first keep characters, startCut the last keep.
QString middleCut(const QString& text, qsizetype keep);
QString endCut(const QString& text, qsizetype keep);
QString startCut(const QString& text, qsizetype keep);

// The text without the white space at its end, taken off by whole characters: a space
// that belongs to the character before it (one that a prepended sign starts) stays.
QString withoutTrailingWhiteSpace(const QString& text);

// At most length characters, the ellipsis counted: middleCut to length - 1 when too long.
QString shortenedInTheMiddle(const QString& text, qsizetype length);

}  // namespace fw

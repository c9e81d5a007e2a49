#pragma once
// Cutting text by user-perceived characters, so that a cut never splits a letter from its
// combining marks or an emoji from its modifiers. Every cut and count of characters in
// the program goes through characterEnds.

#include <QString>

#include <vector>

namespace fw {

// The end positions (in UTF-16 units, after 0) of the text's grapheme clusters, in order.
// Never a position between the two halves of a surrogate pair: Qt 6.4's finder reports
// one there when a character outside the BMP stands next to some scripts.
std::vector<qsizetype> characterEnds(const QString& text);

// Whether position lies between two characters (0 and the end included).
bool isCharacterBoundary(const QString& text, qsizetype position);

// The first n grapheme clusters of text (all of it when it has n or fewer; empty for n <= 0).
QString firstCharacters(const QString& text, int n);

// The number of grapheme clusters in text.
qsizetype characterCount(const QString& text);

}  // namespace fw

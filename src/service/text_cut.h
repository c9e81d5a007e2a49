#pragma once
// Cutting text by user-perceived characters, so that a cut never splits a letter from its
// combining marks or an emoji from its modifiers.

#include <QString>

namespace fw {

// The first n grapheme clusters of text (all of it when it has n or fewer; empty for n <= 0).
QString firstCharacters(const QString& text, int n);

// The number of grapheme clusters in text.
qsizetype characterCount(const QString& text);

}  // namespace fw

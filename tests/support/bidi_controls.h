#pragma once
// What in a text changes the order in which the text around it is drawn, told from each
// character's own bidirectional class (QChar::direction()), not from a list of code
// points: tests check the program's cleaning and isolating against it.

#include <QString>

#include <string>

namespace fw::test {

// Embeddings, overrides and their pop (LRE, RLE, LRO, RLO, PDF), and isolates and their
// pop (LRI, RLI, FSI, PDI).
bool isDirectionalFormatting(QChar c);
// An invisible character of strong direction (the left-to-right, right-to-left and
// Arabic letter marks): it gives the neutral characters around it its direction.
bool isDirectionMark(QChar c);
bool turnsTextAround(QChar c);  // either of the two
bool hasTextTurners(const QString& text);

// The text without the isolates around parts that hold nothing else that turns text
// around (FSI part PDI): how a program keeps a clean name in its own direction.
QString withoutIsolatesOfCleanParts(const QString& text);

// The text with every character that turns text around written as \uXXXX, for messages.
std::string spelled(const QString& text);

}  // namespace fw::test

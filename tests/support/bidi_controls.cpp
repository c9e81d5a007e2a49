/*
 * Sorts UTF-16 units by the bidirectional class Qt reports for them and builds the text helpers on
 * that. turnsTextAround joins the two classifiers, and the search, the isolate stripper and the
 * speller all ask it. A change to either classifier therefore changes what all three treat as
 * clean.
 */
#include "support/bidi_controls.h"

#include <algorithm>

namespace fw::test {

bool isDirectionalFormatting(QChar c) {
    switch (c.direction()) {
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

bool isDirectionMark(QChar c) {
    // Plain letters have a strong direction too; the format category is what tells an invisible
    // mark from them.
    if (c.category() != QChar::Other_Format) return false;
    const QChar::Direction direction = c.direction();
    return direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL;
}

bool turnsTextAround(QChar c) { return isDirectionalFormatting(c) || isDirectionMark(c); }

bool hasTextTurners(const QString& text) { return std::any_of(text.begin(), text.end(), turnsTextAround); }

QString withoutIsolatesOfCleanParts(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].direction() == QChar::DirFSI) {
            // For FSI a b PDI at 0 to 3, end stops at 3, mid(1, 2) keeps "ab" and the loop goes on
            // at 4. If the scan meets another control or the end of the text, the FSI is copied
            // and the next unit is looked at by itself, so an inner isolate can still be taken
            // off.
            qsizetype end = i + 1;
            while (end < text.size() && !turnsTextAround(text[end])) ++end;
            if (end < text.size() && text[end].direction() == QChar::DirPDI) {
                out += text.mid(i + 1, end - i - 1);
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string spelled(const QString& text) {
    QString out;
    for (QChar c : text)
        out += turnsTextAround(c)
                   ? QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')
                   : QString(c);
    return out.toStdString();
}

}  // namespace fw::test

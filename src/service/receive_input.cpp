#include "service/receive_input.h"

#include "text/text_cut.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace fw {

namespace {

constexpr int kCodeLength = 6;
// A code typed with a label or separators stays short; longer text that happens to hold
// six digits (a sentence, a phone number) is not a code.
constexpr int kMaxCodeInputCharacters = 12;

const QLatin1String kScheme("ferrywell:");
const QLatin1String kSchemeWithSlashes("ferrywell://");

char32_t codePointAt(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    return c.unicode();
}

qsizetype codePointLength(const QString& text, qsizetype i) {
    return codePointAt(text, i) > 0xFFFF ? 2 : 1;
}

// White space and line breaks in the Unicode sense removed from both ends, by code point.
QString trimmedUnicode(const QString& text) {
    qsizetype begin = 0;
    while (begin < text.size() && QChar::isSpace(codePointAt(text, begin))) begin += codePointLength(text, begin);
    qsizetype end = text.size();
    while (end > begin) {
        qsizetype last = end - 1;
        if (last > begin && text.at(last).isLowSurrogate() && text.at(last - 1).isHighSurrogate()) --last;
        if (!QChar::isSpace(codePointAt(text, last))) break;
        end = last;
    }
    return text.mid(begin, end - begin);
}

// The text cut into user-perceived characters.
std::vector<QString> characters(const QString& text) {
    std::vector<QString> out;
    qsizetype start = 0;
    for (qsizetype end : characterEnds(text)) {
        out.push_back(text.mid(start, end - start));
        start = end;
    }
    return out;
}

// Whether text begins with the scheme as whole characters (":" not fused with a following mark).
bool beginsWithScheme(const QString& text) {
    if (!text.startsWith(kScheme)) return false;
    return isCharacterBoundary(text, kScheme.size());
}

// The pieces between "/" characters, empty pieces dropped.
QStringList slashPieces(const QString& text) {
    QStringList pieces;
    QString current;
    for (const QString& character : characters(text)) {
        if (character == QLatin1String("/")) {
            if (!current.isEmpty()) pieces.append(current);
            current.clear();
        } else {
            current += character;
        }
    }
    if (!current.isEmpty()) pieces.append(current);
    return pieces;
}

std::optional<ReceiveTarget> codeFromNumberCharacters(const QString& text) {
    const std::vector<QString> all = characters(text);
    if (all.size() > static_cast<size_t>(kMaxCodeInputCharacters)) return std::nullopt;
    QString digits;
    int count = 0;
    for (const QString& character : all) {
        // A character is a number when its first code point is one (Nd, Nl or No).
        if (QChar::isNumber(codePointAt(character, 0))) {
            digits += character;
            ++count;
        }
    }
    if (count != kCodeLength) return std::nullopt;
    return ReceiveTarget::code(digits);
}

}  // namespace

std::optional<ReceiveTarget> parseReceiveInput(const QString& input) {
    thread_local const QRegularExpression transferLink(QStringLiteral("/d/([A-Za-z0-9]{6,16})"));
    thread_local const QRegularExpression codeLink(QStringLiteral("/r/([0-9]{6})"));

    const QString t = trimmedUnicode(input);
    if (t.isEmpty()) return std::nullopt;

    if (const QRegularExpressionMatch match = transferLink.match(t); match.hasMatch()) {
        return ReceiveTarget::transfer(match.captured(1));
    }
    if (const QRegularExpressionMatch match = codeLink.match(t); match.hasMatch()) {
        return ReceiveTarget::code(match.captured(1));
    }

    if (beginsWithScheme(t)) {
        QString rest = t;
        rest.remove(kSchemeWithSlashes);
        const QStringList pieces = slashPieces(rest);
        if (pieces.size() >= 2) {
            if (pieces.at(0) == QLatin1String("d")) return ReceiveTarget::transfer(pieces.at(1));
            // The second piece is shorter than t, so this ends.
            return parseReceiveInput(pieces.at(1));
        }
    }

    return codeFromNumberCharacters(t);
}

}  // namespace fw

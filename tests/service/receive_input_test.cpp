/*
 * Checks how parseReceiveInput turns pasted or typed text into a code, a transfer id or nothing.
 * Each test is a table of inputs for one group of rules: short typed codes, links with /d/ or /r/
 * found inside the text, and URLs of the application's own scheme. The tables go through
 * expectAll, with code, transfer and nothing spelling out the expected result.
 */
#include "service/receive_input.h"

#include <gtest/gtest.h>

#include <optional>

namespace fw {
namespace {

struct Case {
    const char* label;
    QString input;
    std::optional<ReceiveTarget> expected;
};

std::optional<ReceiveTarget> code(const QString& digits) { return ReceiveTarget::code(digits); }
std::optional<ReceiveTarget> transfer(const QString& id) { return ReceiveTarget::transfer(id); }
const std::optional<ReceiveTarget> nothing = std::nullopt;

std::string describe(const std::optional<ReceiveTarget>& target) {
    if (!target) return "nothing";
    return (target->kind == ReceiveTarget::Kind::code ? "code " : "transfer ") + target->text.toStdString();
}

// A wrong row is recorded with its label and both results, and the loop goes on, so one run shows
// all the rows that fail.
void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::optional<ReceiveTarget> got = parseReceiveInput(c.input);
        EXPECT_EQ(got, c.expected) << c.label << ": got " << describe(got) << ", expected " << describe(c.expected);
    }
}

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// After trimming, the text may have at most 12 characters and must hold exactly six number
// characters; the others are dropped. "Code:123 456" has 12 and passes, and the space in "Code:
// 123 456" makes it 13.
TEST(ParseReceiveInput, TypedCodes) {
    expectAll({
        {"six digits", "123456", code("123456")},
        {"groups of three", "123 456", code("123456")},
        {"hyphenated", "123-456", code("123456")},
        {"white space around", "  123456\t", code("123456")},
        {"line breaks around", "\n123 456\r\n", code("123456")},
        {"Unicode spaces and separators around", u("\u3000\u00A0123456\u2028\u2029\u0085"), code("123456")},
        {"five digits", "12345", nothing},
        {"seven digits", "1234567", nothing},
        {"five digits in groups", "12 34 5", nothing},
        {"13 characters", "Code: 123 456", nothing},
        {"12 characters", "Code:123 456", code("123456")},
        {"letters among the digits", "1a2b3c4d5e6f", code("123456")},
        {"empty", "", nothing},
        {"white space only", " \t\r\n\u3000", nothing},
    });
}

// The characters are kept as typed and not turned into ASCII digits, and a fraction counts as one
// of the six. Mathematical digits have to be walked by code point: "No: 𝟏𝟐𝟑 𝟒𝟓𝟔" is 11 characters
// but 17 UTF-16 units, so counting units would refuse it.
TEST(ParseReceiveInput, NumberCharactersOfEveryScript) {
    expectAll({
        {"Arabic-Indic digits", u("٠١٢٣٤٥"), code(u("٠١٢٣٤٥"))},
        {"Devanagari digits in groups", u("१२३ ४५६"), code(u("१२३४५६"))},
        {"circled numbers", u("①②③④⑤⑥"), code(u("①②③④⑤⑥"))},
        {"vulgar fraction among digits", u("12345½"), code(u("12345½"))},
        // Outside the Basic Multilingual Plane: two UTF-16 units, one character each.
        {"mathematical digits", u("𝟏𝟐𝟑𝟒𝟓𝟔"), code(u("𝟏𝟐𝟑𝟒𝟓𝟔"))},
        {"mathematical digits in groups", u("𝟏𝟐𝟑 𝟒𝟓𝟔"), code(u("𝟏𝟐𝟑𝟒𝟓𝟔"))},
        {"mathematical digits with a label", u("No: 𝟏𝟐𝟑 𝟒𝟓𝟔"), code(u("𝟏𝟐𝟑𝟒𝟓𝟔"))},
        {"mathematical digits beside Devanagari", u("𝟏𝟐𝟑𝟒𝟓𝟔क"), code(u("𝟏𝟐𝟑𝟒𝟓𝟔"))},
        {"mathematical digits between letters", u("a𝟏𝟐𝟑𝟒𝟓𝟔क"), code(u("𝟏𝟐𝟑𝟒𝟓𝟔"))},
    });
}

// In the emoji row the family is one character of 8 units, so the text has 1 + 1 + 3 + 1 + 3 + 1 +
// 2 = 12 characters and passes, though it is 19 units long. Marks on digits stay in the code.
TEST(ParseReceiveInput, LengthsCountUserPerceivedCharacters) {
    // "é" written as e + combining acute is one character of two units.
    expectAll({
        {"12 characters, 13 units", u("Cod\u0065\u0301:123 456"), code("123456")},
        {"13 characters, 14 units", u("Code\u0301: 123 456"), nothing},
        {"digit with a mark stays one character", u("1\u03012\u03013\u03014\u03015\u03016\u0301"),
         code(u("1\u03012\u03013\u03014\u03015\u03016\u0301"))},
        {"emoji family counts once", u("👨‍👩‍👧 123 456 ab"), code("123456")},
    });
}

// An id after /d/ needs at least 6 characters and is cut at 16, so the 20 letters end at P. /r/
// takes the first six digits, ASCII ones only, unlike a typed code. The host does not matter.
TEST(ParseReceiveInput, ShareLinks) {
    expectAll({
        {"transfer link", "https://ferrywell.example/d/Ab3dE6gH", transfer("Ab3dE6gH")},
        {"transfer link with white space", "\n https://ferrywell.example/d/Ab3dE6gH \n", transfer("Ab3dE6gH")},
        {"20 letters after /d/", "https://ferrywell.example/d/abcdefghijKLMNOPQRST", transfer("abcdefghijKLMNOP")},
        {"id followed by more path", "https://ferrywell.example/d/abc123xyz/info?x=1", transfer("abc123xyz")},
        {"any host", "http://other.example:8080/d/zzzzzz", transfer("zzzzzz")},
        {"anywhere in the text", "see /d/QWERTY12 please", transfer("QWERTY12")},
        {"five characters after /d/", "https://x.example/d/abcde", nothing},
        {"capital D", "https://x.example/D/abcdefgh", nothing},
        {"code link", "https://ferrywell.example/r/123456", code("123456")},
        {"code link with more digits", "https://ferrywell.example/r/1234567", code("123456")},
        {"code link with five digits", "https://ferrywell.example/r/12345", nothing},
        {"transfer link wins over code link", "https://x/r/123456/d/abcdef12", transfer("abcdef12")},
        {"non-ASCII digits after /r/", u("https://x/r/٠١٢٣٤٥"), nothing},
    });
}

TEST(ParseReceiveInput, ApplicationSchemeURLs) {
    expectAll({
        {"short id", "ferrywell://d/ab", transfer("ab")},
        {"id of any characters", u("ferrywell://d/a-b_é"), transfer(u("a-b_é"))},
        {"long id found by the link rule", "ferrywell://d/abcd1234", transfer("abcd1234")},
        {"code path", "ferrywell://r/123456", code("123456")},
        {"other host, code as second piece", "ferrywell://x/123456", code("123456")},
        {"second piece trimmed again", "ferrywell://x/ 123 456 ", code("123456")},
        {"empty pieces dropped", "ferrywell://x//123456", code("123456")},
        {"pieces after the second ignored", "ferrywell://d/ab/cd", transfer("ab")},
        {"second piece not a code", "ferrywell://x/hello", nothing},
        {"one piece, 18 characters", "ferrywell://123456", nothing},
        {"scheme is case-sensitive", "FERRYWELL://d/ab", nothing},
        {"scheme without slashes", "ferrywell:x/123456", code("123456")},
        {"scheme alone", "ferrywell:", nothing},
        {"scheme after white space", "  ferrywell://d/ab\n", transfer("ab")},
        {"scheme not at the start", "open ferrywell://d/ab", nothing},
    });
}

}  // namespace
}  // namespace fw

// Cuts around an ellipsis keep whole characters as a reader sees them: a letter with its
// marks, an emoji with its skin tone, a flag, a family joined by zero-width joiners.

#include "text/text_cut.h"

#include <gtest/gtest.h>

#include <vector>

namespace fw {
namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kEllipsis = u("…");

// Names whose characters are each several code units: cut by code units, almost every
// position parts something.
std::vector<QString> manyUnitNames() {
    return {
        QString("e\u0301").repeated(12) + ".txt",                     // decomposed "é"
        QString("a\u0308\u0323").repeated(9) + ".pdf",                // two marks on one letter
        u("👨‍👩‍👧").repeated(7) + ".jpg",                                // zero-width joiner sequences
        u("🇫🇷🇩🇪🇯🇵").repeated(4) + ".png",                              // flags
        u("👍🏽👋🏿").repeated(5) + ".gif",                                // skin tones
        u("報告書の最終版").repeated(3) + ".docx",                       // CJK
        u("한국어 파일") + QString("\u1100\u1161\u11A8").repeated(6), // conjoining Hangul jamo
    };
}

TEST(FirstCharacters, CutsBetweenUserPerceivedCharacters) {
    struct Case {
        QString text;
        int n;
        QString expected;
    };
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 5, "abc"},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {"", 4, ""},
        {u("e\u0301x"), 1, u("e\u0301")},
        {u("🇫🇷🇩🇪"), 1, u("🇫🇷")},
        {u("👨‍👩‍👧x"), 1, u("👨‍👩‍👧")},
        {u("👍🏽👍"), 1, u("👍🏽")},
        {u("𝟏𝟐𝟑"), 2, u("𝟏𝟐")},
        {"a\r\nb", 2, "a\r\n"},
        // Qt's finder alone would cut between the halves of the emoji here.
        {u("😀क"), 1, u("😀")},
        {u("𝟏𝟐क"), 1, u("𝟏")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstCharacters(c.text, c.n), c.expected) << c.text.toStdString() << " / " << c.n;
    }
}

TEST(CharacterCount, CountsUserPerceivedCharacters) {
    EXPECT_EQ(characterCount(""), 0);
    EXPECT_EQ(characterCount("abc"), 3);
    EXPECT_EQ(characterCount(u("e\u0301🇫🇷👨‍👩‍👧𝟏")), 4);
    EXPECT_EQ(characterCount(u("😀क")), 2);
    EXPECT_EQ(characterCount(u("𝟏𝟐𝟑𝟒𝟓𝟔क")), 7);
}

// A prepended sign belongs to the character that follows it, whatever that is (a space,
// a letter, a dot), but for a line break or a control.
TEST(CharacterCount, APrependedSignStaysWithWhatFollows) {
    const QString signs[] = {QString(QChar(0x0600)), QString(QChar(0x0605)), QString(QChar(0x06DD)),
                             QString(QChar(0x070F)), QString(QChar(0x08E2)), QString(QChar(0x0D4E)),
                             u("\U000110BD"),         u("\U000110CD")};
    for (const QString& sign : signs) {
        for (const QString& next : {u(" "), u("x"), u("."), u("ب"), u("ക")}) {
            const QString text = u("a") + sign + next + u("b");
            EXPECT_EQ(characterCount(text), 3) << text.toStdString();
            EXPECT_EQ(firstCharacters(text, 2), u("a") + sign + next) << text.toStdString();
            EXPECT_FALSE(isCharacterBoundary(text, 1 + sign.size())) << text.toStdString();
        }
        for (const QString& next : {u("\n"), u("\r\n"), u("\t")}) {
            const QString text = sign + next;
            EXPECT_EQ(characterEnds(text).front(), sign.size()) << "no break before a line break or a control";
        }
    }
}

TEST(WithoutTrailingWhiteSpace, TakesOffWholeCharactersOnly) {
    const QString sign = QString(QChar(0x0600));
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"name  ", "name"},
        {"name", "name"},
        {"   ", ""},
        {"", ""},
        {"a\r\n", "a"},
        {u("a  "), "a"},
        // The space a prepended sign holds is part of that character.
        {"a" + sign + "  ", "a" + sign + " "},
        {"a" + sign + " ", "a" + sign + " "},
        // A space that carries a mark is no white space.
        {u("a ́ "), u("a ́")},
    };
    for (const auto& c : cases) EXPECT_EQ(withoutTrailingWhiteSpace(c.text), c.expected) << c.text.toStdString();
}

TEST(TextCut, TablesOfCuts) {
    struct Case {
        const char* label;
        QString text;
        qsizetype keep;
        QString middle;
        QString end;
        QString start;
    };
    const QString e = QString("e\u0301");
    const QString family = u("👨‍👩‍👧");
    const Case cases[] = {
        {"short enough", "abc", 3, "abc", "abc", "abc"},
        {"ascii", "abcdef", 3, u("ab…f"), u("abc…"), u("…def")},
        {"nothing kept", "abcdef", 0, u("…"), u("…"), u("…")},
        {"decomposed", e + "x" + e + "y" + e, 2, e + kEllipsis + e, e + "x" + kEllipsis, kEllipsis + "y" + e},
        {"family", family + "a" + family + "b" + family, 3, family + "a" + kEllipsis + family,
         family + "a" + family + kEllipsis, kEllipsis + family + "b" + family},
        {"flags", u("🇫🇷🇩🇪🇯🇵🇮🇹"), 2, u("🇫🇷…🇮🇹"), u("🇫🇷🇩🇪…"), u("…🇯🇵🇮🇹")},
        {"skin tones", u("👍🏽👋🏿👍🏻"), 1, u("👍🏽…"), u("👍🏽…"), u("…👍🏻")},
        {"CJK", u("報告書最終版"), 4, u("報告…終版"), u("報告書最…"), u("…書最終版")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(middleCut(c.text, c.keep), c.middle) << c.label;
        EXPECT_EQ(endCut(c.text, c.keep), c.end) << c.label;
        EXPECT_EQ(startCut(c.text, c.keep), c.start) << c.label;
    }
}

TEST(TextCut, ShortenedInTheMiddleCountsTheEllipsis) {
    const QString e = QString("e\u0301");
    struct Case {
        QString text;
        qsizetype length;
        QString expected;
    };
    const Case cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdef", 5, u("ab…ef")},
        {"abcdef", 4, u("ab…f")},
        {"abcdef", 1, u("…")},
        {e.repeated(6), 6, e.repeated(6)},
        {e.repeated(6), 4, e + e + kEllipsis + e},
        {u("🇫🇷🇩🇪🇯🇵🇮🇹🇪🇸"), 3, u("🇫🇷…🇪🇸")},
        {u("नि👨‍👩‍👧abcdef"), 5, u("नि👨‍👩‍👧…ef")},
    };
    for (const Case& c : cases) EXPECT_EQ(shortenedInTheMiddle(c.text, c.length), c.expected) << c.text.toStdString();
}

// Qt's finder tailors some scripts' breaks by script runs, and a run takes in what
// follows it: after these scripts, emoji sequences and marks must stay whole too.
TEST(TextCut, SequencesStayWholeWhateverStandsBefore) {
    const QString sequences[] = {
        u("👨‍👩‍👧"),                      // zero-width joiners
        u("🏳️‍🌈"),                        // a variation selector and a joiner
        u("🇩🇪"),                          // a flag
        u("🏴󠁧󠁢󠁥󠁮󠁧󠁿"),                    // a flag of tags
        u("👍🏽"),                          // a skin tone
        u("❤️"),                           // a variation selector
        u("1️⃣"),                          // a keycap
        QString("é"),                // a combining mark
    };
    const QString before[] = {u("a"), u("नि"), u("ก"), u("க"), u("ক"), u("ខ")};
    for (const QString& first : before) {
        for (const QString& sequence : sequences) {
            const QString text = first + sequence + sequence + "x";
            EXPECT_EQ(characterCount(text), 4) << text.toStdString();
            EXPECT_EQ(characterEnds(text).front(), first.size()) << text.toStdString();
        }
        // Two flags in a row are two flags, not a pair across them.
        EXPECT_EQ(characterCount(first + u("🇩🇪🇫🇷🇮")), 4) << first.toStdString();
    }
}

// Every cut of every length: what stands before and after the ellipsis is a start and an
// end of the text on character boundaries, and the count kept is the count asked for.
TEST(TextCut, EveryLengthKeepsWholeCharacters) {
    for (const QString& text : manyUnitNames()) {
        const qsizetype count = characterCount(text);
        for (qsizetype keep = 0; keep < count; ++keep) {
            for (const QString& cut : {middleCut(text, keep), endCut(text, keep), startCut(text, keep)}) {
                const qsizetype at = cut.indexOf(kEllipsis);
                ASSERT_GE(at, 0) << cut.toStdString();
                const QString head = cut.left(at);
                const QString tail = cut.mid(at + kEllipsis.size());
                EXPECT_TRUE(text.startsWith(head) && isCharacterBoundary(text, head.size())) << cut.toStdString();
                EXPECT_TRUE(text.endsWith(tail) && isCharacterBoundary(text, text.size() - tail.size()))
                    << cut.toStdString();
                EXPECT_EQ(characterCount(head) + characterCount(tail), keep) << cut.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace fw

// Long names keep what they are: a name cut to fit keeps its extension (the stem gives
// way), so the file still opens with its program, whether it arrives alone or inside an
// archive; every cut is between whole characters and fits a Linux file name.

#include "transfer/file_names.h"
#include "transfer/download/place_download.h"
#include "transfer/download/unzip.h"

#include "text/text_cut.h"
#include "support/file_tree.h"
#include "support/raw_zip.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace fw {
namespace {

namespace fs = std::filesystem;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// What a Linux file name holds, less room for " (n)".
constexpr qsizetype kNameBytes = 255 - 16;

struct CutCase {
    const char* label;
    QString name;
    QString expected;  // as a received transfer's name is placed
};

std::vector<CutCase> cutCases() {
    const QString e = QString("e\u0301");
    const QString minutes = QStringLiteral("Minutes of the Board meeting ");
    QString longMinutes;
    while (longMinutes.size() < 200) longMinutes += minutes;
    longMinutes = longMinutes.left(200);
    return {
        {"204 characters keep their extension", longMinutes + ".txt", longMinutes.left(196) + ".txt"},
        {"decomposed letters, cut to bytes", e.repeated(200) + ".pdf", e.repeated(78) + ".pdf"},
        {"CJK, cut to bytes", u("報").repeated(250) + ".docx", u("報").repeated(78) + ".docx"},
        {"joined emoji", u("👨‍👩‍👧").repeated(100) + ".jpg", u("👨‍👩‍👧").repeated(13) + ".jpg"},
        {"flags", u("🇫🇷").repeated(210) + ".png", u("🇫🇷").repeated(29) + ".png"},
        {"skin tones", u("👍🏽").repeated(205) + ".gif", u("👍🏽").repeated(29) + ".gif"},
        {"an extension of 16 characters", QString("a").repeated(230) + ".abcdefghijklmnop",
         QString("a").repeated(183) + ".abcdefghijklmnop"},
        {"17 characters after the dot are part of the name", QString("a").repeated(230) + ".abcdefghijklmnopq",
         QString("a").repeated(200)},
        {"words after a dot are part of the name", QString("a").repeated(190) + ". and some words",
         QString("a").repeated(190) + ". and some"},
        {"a leading dot still becomes _", "." + QString("x").repeated(300) + ".txt",
         "_" + QString("x").repeated(195) + ".txt"},
        {"a mark on the dot is no extension", QString("x").repeated(230) + "." + QChar(0x0301) + "txt",
         QString("x").repeated(200)},
        {"a cut that ends in a space", QString("a").repeated(199) + " bbbb", QString("a").repeated(199)},
        {"a stem cut that ends in spaces", QString("a").repeated(194) + "  bbbbbbbb.txt",
         QString("a").repeated(194) + ".txt"},
        // A prepended sign (here the Arabic number sign) is one character with what follows
        // it: the space after it is no trailing space, and a dot after it no extension's.
        {"a space a prepended sign holds stays", QString("a").repeated(194) + QChar(0x0600) + "  " +
                                                     QString("b").repeated(50) + ".pdf",
         QString("a").repeated(194) + QChar(0x0600) + " .pdf"},
        {"the same beyond the BMP", QString("a").repeated(194) + u("\U000110BD") + "  " + QString("b").repeated(50) + ".pdf",
         QString("a").repeated(194) + u("\U000110BD") + " .pdf"},
        // Qt's finder parts the Malayalam dot reph from what follows it.
        {"the same with the Malayalam dot reph", QString("a").repeated(194) + QChar(0x0D4E) + "  " +
                                                     QString("b").repeated(50) + ".pdf",
         QString("a").repeated(194) + QChar(0x0D4E) + " .pdf"},
        {"a prepended sign on the dot is no extension", QString("x").repeated(230) + QChar(0x0D4E) + ".txt",
         QString("x").repeated(200)},
        {"a long tarball keeps its pair", QString("x").repeated(250) + ".tar.gz",
         QString("x").repeated(193) + ".tar.gz"},
        {"a long tarball keeps its pair in capitals", QString("x").repeated(250) + ".TAR.BZ2",
         QString("x").repeated(192) + ".TAR.BZ2"},
        // Counted as it stands after Devanagari, the family is still one character.
        {"a family after Devanagari, as it is", QString("a").repeated(197) + u("न.👨‍👩‍👧"),
         QString("a").repeated(197) + u("न.👨‍👩‍👧")},
        {"a family after Devanagari, cut", QString("a").repeated(300) + u("न.👨‍👩‍👧"),
         QString("a").repeated(198) + u(".👨‍👩‍👧")},
    };
}

void expectFits(const QString& name, const char* label) {
    EXPECT_LE(name.toUtf8().size(), kNameBytes) << label;
    EXPECT_LE(characterCount(name), 200) << label;
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << label << ": not valid UTF-8";
}

TEST(NameCuts, LongNamesKeepTheirExtension) {
    for (const CutCase& c : cutCases()) {
        const QString cleaned = cleanedFileName(c.name);
        EXPECT_EQ(cleaned, c.expected) << c.label;
        expectFits(cleaned, c.label);
        EXPECT_EQ(cleanedFileName(cleaned), cleaned) << c.label << ": cleaned twice";
    }
}

TEST(NameCuts, NamesSplitWhereTheyAreNumbered) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"report.pdf", "report", "pdf"},
        {"README", "README", ""},
        {"x.tar.gz", "x", "tar.gz"},
        {"x.tar.xz", "x", "tar.xz"},
        {"x.tar.zst", "x", "tar.zst"},
        {"X.TAR.BZ2", "X", "TAR.BZ2"},
        {"a.b.tar.gz", "a.b", "tar.gz"},
        {"x.tar", "x", "tar"},
        {"x.gz", "x", "gz"},
        {"x.zip.gz", "x.zip", "gz"},
        {"xtar.gz", "xtar", "gz"},
        {".tar.gz", ".tar", "gz"},
        {"spaced .txt", "spaced", "txt"},
    };
    for (const auto& [name, base, extension] : cases) {
        const NameParts parts = splitFileName(QString::fromUtf8(name));
        EXPECT_EQ(parts.base.toStdString(), base) << name;
        EXPECT_EQ(parts.extension.toStdString(), extension) << name;
    }
}

// Placed twice under the same long name: both copies keep the extension, the second
// numbered before it.
TEST(NameCuts, PlacingKeepsTheExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path base(dir.path().toStdString());
    const std::vector<CutCase> cases = cutCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const CutCase& c = cases[i];
        SCOPED_TRACE(c.label);
        const fs::path folder = base / std::to_string(i);
        const NameParts parts = splitFileName(c.expected);
        std::vector<fs::path> placed;
        for (int copy = 0; copy < 2; ++copy) {
            const fs::path partial = base / "partial";
            test::writeWholeFile(partial, "payload");
            placed.push_back(placeDownloadedFile(partial, c.name, folder));
        }
        EXPECT_EQ(placed[0], folder / c.expected.toStdString());
        QString second = parts.base + " (2)";
        if (!parts.extension.isEmpty()) second += "." + parts.extension;
        EXPECT_EQ(placed[1], folder / second.toStdString());
        for (const fs::path& path : placed) EXPECT_EQ(test::readWholeFile(path), "payload");
    }
}

// An archive's entries are cut to fit the file system alone (they keep their length in
// characters, as any extractor writes them) and keep their extension the same way.
TEST(NameCuts, ExtractedEntriesKeepTheirExtension) {
    const QString q = QString("q\u0323\u0307");
    struct Case {
        const char* label;
        QString entry;
        QString expected;
    };
    const Case cases[] = {
        {"fits as it is", QString("a").repeated(230) + ".txt", QString("a").repeated(230) + ".txt"},
        // The archive's reader composes what has a composed form: "q" with two marks has none.
        {"letters with marks", q.repeated(60) + ".pdf", q.repeated(47) + ".pdf"},
        {"CJK", u("報").repeated(100) + ".docx", u("報").repeated(78) + ".docx"},
        {"joined emoji", u("👨‍👩‍👧").repeated(20) + ".jpg", u("👨‍👩‍👧").repeated(13) + ".jpg"},
        {"flags", u("🇫🇷").repeated(40) + ".png", u("🇫🇷").repeated(29) + ".png"},
        {"words after a dot are part of the name", QString("a").repeated(220) + ". and then some more words",
         QString("a").repeated(220) + ". and then some mor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const fs::path base(dir.path().toStdString());
        const fs::path zip = base / "names.zip";
        const std::string entry = c.entry.toStdString();
        test::writeWholeFile(zip, test::rawZip({{entry, "alone"}, {"folder/" + entry, "inside"}}));
        const fs::path into = base / "into";

        ASSERT_TRUE(extractZip(zip, into));

        const std::string expected = c.expected.toStdString();
        EXPECT_EQ(test::readWholeFile(into / expected), "alone");
        EXPECT_EQ(test::readWholeFile(into / "folder" / expected), "inside");
        EXPECT_LE(c.expected.toUtf8().size(), kNameBytes);
    }
}

}  // namespace
}  // namespace fw

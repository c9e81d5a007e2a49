// Partial download files beyond one download: made ahead of a download, and removed
// once nothing has written to them for 14 days, never anything else.
#include "transfer/download/partial_files.h"

#include "support/file_tree.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fw {
namespace {

namespace fs = std::filesystem;
using test::setModificationTime;

QDateTime daysAgo(int days) { return QDateTime::currentDateTimeUtc().addDays(-days); }

TEST(RemoveStalePartialDownloads, RemovesOnlyOldPartialFilesOfIdsNotToResume) {
    test::FileTree tree;
    struct Case {
        const char* what;
        std::string name;  // in "downloads"
        int age;           // days since the last write
        bool removed;
    };
    const std::vector<Case> cases{
        {"untouched for 15 days", "old.part", 15, true},
        {"untouched for a year", "ancient.part", 365, true},
        {"written 13 days ago", "recent.part", 13, false},
        {"written today", "today.part", 0, false},
        {"an id to resume, however old", "resume.part", 30, false},
        {"not a partial file", "notes.txt", 30, false},
        {"no id before the suffix", ".part", 30, false},
        {"a suffix that only looks alike", "x.partial", 30, false},
    };
    for (const Case& c : cases) setModificationTime(tree.file("tmp/downloads/" + c.name, "bytes"), daysAgo(c.age));
    // A folder and a link that end like a partial file are not the downloader's.
    const fs::path folder = tree.folder("tmp/downloads/folder.part");
    tree.file("tmp/downloads/folder.part/inside", "kept");
    setModificationTime(folder, daysAgo(30));
    const fs::path outside = tree.file("elsewhere/target", "kept");
    setModificationTime(outside, daysAgo(30));
    tree.symlink("tmp/downloads/link.part", outside);

    EXPECT_EQ(removeStalePartialDownloads(tree.path("tmp"), kStalePartialAge, {"resume"}), 2);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(tree.path("tmp/downloads/" + c.name)), !c.removed) << c.what;
    EXPECT_TRUE(fs::exists(tree.path("tmp/downloads/folder.part/inside")));
    EXPECT_TRUE(fs::is_symlink(tree.path("tmp/downloads/link.part")));
    EXPECT_TRUE(fs::exists(outside));
}

TEST(RemoveStalePartialDownloads, AMissingFolderIsNothingToDo) {
    test::FileTree tree;
    EXPECT_EQ(removeStalePartialDownloads(tree.path("never-made"), kStalePartialAge), 0);
    EXPECT_FALSE(fs::exists(tree.path("never-made")));
}

TEST(CreatePartialFileIfMissing, MakesAnEmptyFileAndLeavesOneThatExists) {
    test::FileTree tree;
    const fs::path partial = tree.path("tmp/downloads/a.part");
    createPartialFileIfMissing(partial);
    ASSERT_TRUE(fs::is_regular_file(partial));
    EXPECT_EQ(fs::file_size(partial), 0u);

    test::writeWholeFile(partial, "first bytes");
    createPartialFileIfMissing(partial);
    EXPECT_EQ(test::readWholeFile(partial), "first bytes");

    // A plain file where its folder should be.
    tree.file("blocked", "x");
    EXPECT_THROW(createPartialFileIfMissing(tree.path("blocked/downloads/b.part")), fs::filesystem_error);
}

}  // namespace
}  // namespace fw

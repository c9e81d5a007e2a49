// Partial download files beyond one download: made ahead of a download, and removed
// once nothing has written to them for 14 days, never anything else.
#include "transfer/download/partial_files.h"
#include "transfer/download/partial_hold.h"

#include "support/file_tree.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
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

// Two instances of the program on one home: one holder of a partial file at a time, and
// the mark of a placed download seen by the next holder.
TEST(PartialFileHold, OneHolderAtATimeAndThePlacedMarkOutlivesIt) {
    test::FileTree tree;
    const fs::path partial = tree.path("tmp/downloads/item.part");
    std::unique_ptr<PartialFileHold> first = PartialFileHold::take(partial);
    ASSERT_TRUE(first) << "the folder is made and the hold taken";
    EXPECT_FALSE(first->wasPlaced());
    EXPECT_FALSE(PartialFileHold::take(partial)) << "held: another taker leaves it alone";
    EXPECT_TRUE(PartialFileHold::take(tree.path("tmp/downloads/other.part"))) << "each partial file has its own";
    first->markPlaced();
    first.reset();

    const std::unique_ptr<PartialFileHold> next = PartialFileHold::take(partial);
    ASSERT_TRUE(next) << "free once let go";
    EXPECT_TRUE(next->wasPlaced());

    // A link where the lock file goes is not followed.
    const fs::path outside = tree.file("elsewhere/target", "kept");
    tree.symlink("tmp/downloads/linked.lock", outside);
    EXPECT_THROW(PartialFileHold::take(tree.path("tmp/downloads/linked.part")), fs::filesystem_error);
    EXPECT_EQ(test::readWholeFile(outside), "kept");
}

// What another instance holds is its own however old; holds and marks of downloads
// that ended long ago go with them.
TEST(RemoveStalePartialDownloads, LeavesHeldPartialFilesAndRemovesOldHoldsAndMarks) {
    test::FileTree tree;
    const fs::path downloads = tree.folder("tmp/downloads");
    const auto old = [](const fs::path& path) { setModificationTime(path, daysAgo(30)); };
    old(tree.file("tmp/downloads/held.part", "bytes"));
    const std::unique_ptr<PartialFileHold> held = PartialFileHold::take(downloads / "held.part");
    ASSERT_TRUE(held);
    old(downloads / "held.lock");
    old(tree.file("tmp/downloads/free.part", "bytes"));
    old(tree.file("tmp/downloads/free.lock", ""));
    old(tree.file("tmp/downloads/ended.lock", ""));
    old(tree.file("tmp/downloads/ended.placed", ""));
    tree.file("tmp/downloads/recent.placed", "");
    tree.file("tmp/downloads/resuming.part", "bytes");
    old(tree.file("tmp/downloads/resuming.lock", ""));

    EXPECT_EQ(removeStalePartialDownloads(tree.path("tmp"), kStalePartialAge), 1);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(downloads)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"held.lock", "held.part", "recent.placed", "resuming.lock",
                                              "resuming.part"}));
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

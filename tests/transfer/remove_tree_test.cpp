/*
 * Checks the removal of whole trees on disk: links go as links while their targets stay, and an
 * entry that has to match an earlier look is left alone if it has changed. removeTree takes a
 * path; removeTreeAt takes an open folder, a name in it and optionally the stat result to match.
 */
#include "transfer/remove_tree.h"

#include "support/file_tree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fw {
namespace {

namespace fs = std::filesystem;

TEST(RemoveTree, RemovesFilesFoldersAndLinksWithoutFollowingThem) {
    test::FileTree tree;
    tree.file("keep/outside.txt", "stays");
    tree.file("gone/a/b/c.txt", "x");
    tree.file("gone/top.txt", "x");
    tree.folder("gone/empty");
    tree.symlink("gone/a/link", tree.path("keep"));
    tree.symlink("link to keep", tree.path("keep"));
    removeTree(tree.path("gone"));
    removeTree(tree.path("link to keep"));
    EXPECT_FALSE(fs::exists(tree.path("gone")));
    EXPECT_FALSE(fs::is_symlink(tree.path("link to keep")));
    EXPECT_EQ(test::readWholeFile(tree.path("keep/outside.txt")), "stays");
}

// What the caller saw (a sweep that checked a leftover) is what goes, or nothing.
TEST(RemoveTree, AnEntryThatIsNoLongerTheOneSeenStays) {
    test::FileTree tree;
    tree.file("seen/a.txt", "x");
    struct stat seen {};
    ASSERT_EQ(::lstat(tree.path("seen").c_str(), &seen), 0);
    // The renamed folder keeps its inode, so the name "seen" now leads to a different folder than
    // the one in the stat result.
    fs::rename(tree.path("seen"), tree.path("elsewhere"));
    tree.file("seen/user.txt", "the user's");

    const int folder = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    removeTreeAt(folder, "seen", &seen);
    EXPECT_EQ(test::readWholeFile(tree.path("seen/user.txt")), "the user's");
    // With no stat result to match, the entry goes.
    removeTreeAt(folder, "elsewhere");
    ::close(folder);
    EXPECT_FALSE(fs::exists(tree.path("elsewhere")));
}

}  // namespace
}  // namespace fw

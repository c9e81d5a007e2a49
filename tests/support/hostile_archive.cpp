/*
 * Gives unpacking tests their archive, their starting folder and their verdict. plantFileBeside
 * has to run before the archive is unpacked and expectNothingWrittenOutside after it, both with
 * the same folder, because the verdict compares the folder's parent with what was planted there.
 */
#include "support/hostile_archive.h"

#include "support/file_tree.h"
#include "support/raw_zip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace fw::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsersFile = "victim.txt";
constexpr const char* kUsersBytes = "mine";

}  // namespace

std::string climbingArchive() {
    std::string climb = "..a";
    // Each accent is two bytes in UTF-8, so one path component comes to 3 + 300 = 303 bytes, past
    // the 255 that a Linux file name may have.
    for (int i = 0; i < 150; ++i) climb += "\xCC\x81";
    const std::string up2 = climb + "/" + climb + "/";
    const std::string up3 = up2 + climb + "/";
    return rawZip({{"inside.txt", "harmless"},
                   {up2 + "escape-marker.txt", "escaped"},
                   {up2 + kUsersFile, "replaced"},
                   {up2 + ".config/autostart/x.desktop", "[Desktop Entry]"},
                   {up3 + ".config/autostart/x.desktop", "[Desktop Entry]"}});
}

void plantFileBeside(const fs::path& downloads) {
    fs::create_directories(downloads);
    writeWholeFile(downloads.parent_path() / kUsersFile, kUsersBytes);
}

void expectNothingWrittenOutside(const fs::path& downloads) {
    const fs::path home = downloads.parent_path();
    EXPECT_EQ(readWholeFile(home / kUsersFile), kUsersBytes);
    EXPECT_FALSE(fs::exists(home / "escape-marker.txt"));
    EXPECT_FALSE(fs::exists(home / ".config"));
    EXPECT_FALSE(fs::exists(home.parent_path() / ".config"));
    std::vector<fs::path> beside;
    for (const auto& entry : fs::directory_iterator(home)) beside.push_back(entry.path().filename());
    std::vector<fs::path> expected{downloads.filename(), kUsersFile};
    // A directory is listed in no fixed order, so both sides are sorted before they are compared.
    std::sort(beside.begin(), beside.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(beside, expected);
}

}  // namespace fw::test

// The start's sweep of what kills left in download folders: every folder this
// installation placed downloads into, not only today's download folder.
#include "support/model_fixture.h"

#include "model/placed_folders.h"
#include "service/api_client.h"
#include "transfer/download/hidden_temporary.h"
#include "transfer/download/owner_liveness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fw::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class LeftoversTest : public ModelTest {
protected:
    void useDownloadFolder(const std::string& spelled) {
        settings().setValue(keys::downloadFolder, QString::fromStdString(spelled));
    }
    // What a kill leaves in the middle of a copy onto another volume: a folder of ours
    // that nobody holds any more, its maker gone (its pid now names this process).
    static std::string leaveKilledCopy(const fs::path& folder) {
        std::error_code error;
        const HeldTemporary copy = HeldTemporary::createFolder(folder, kPlacingPrefix, error);
        EXPECT_FALSE(error);
        writeWholeFile(copy.path() / std::string(kPlacingCopyName), "half a copy");
        ProcessOwner maker = *thisProcessOwner();
        maker.started -= 1;
        writeWholeFile(copy.path() / std::string(kFolderLockName), ownerText(maker));
        return copy.path().filename();
    }
};

// After a kill mid-placing the user chose another download folder: the next start still
// cleans the folder the download was placed into, and sweeps a folder named twice once.
TEST_F(LeftoversTest, AStartSweepsEveryFolderDownloadsWerePlacedInto) {
    const fs::path old = root() / "home" / "Received";
    const fs::path chosen = root() / "home" / "Elsewhere";
    fs::create_directories(chosen);
    useDownloadFolder(old.string() + "/");
    fw::local::SeedSpec spec;
    spec.name = "report.pdf";
    spec.bytes = "the report";
    const TransferMeta meta = APIClient().fetchTransfer(QString::fromStdString(service().seedTransfer(spec).id));
    model().startDownload(meta, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(waitForEnd(model().download(meta.id)));
    ASSERT_EQ(namesIn(old), std::vector<std::string>{"report.pdf"});
    EXPECT_EQ(PlacedFolders(settings()).folders(), std::vector<fs::path>{old});

    const std::string killed = leaveKilledCopy(old);
    const std::string killedHere = leaveKilledCopy(chosen);
    useDownloadFolder(chosen.string());
    restartModel().start();
    ASSERT_TRUE(waitForIdle());

    EXPECT_EQ(namesIn(old), std::vector<std::string>{"report.pdf"}) << killed << " stays in the old folder";
    EXPECT_TRUE(fs::is_empty(chosen)) << killedHere << " stays in the chosen folder";
}

TEST_F(LeftoversTest, TheFoldersPlacedIntoAreFewNewestFirstAndEachOnce) {
    PlacedFolders placed(settings());
    placed.add("/media/a");
    placed.add("/media/b/");
    placed.add("/media/./a");
    EXPECT_EQ(placed.folders(), (std::vector<fs::path>{"/media/a", "/media/b"}));
    for (int i = 0; i < 2 * kMaxPlacedFolders; ++i) placed.add("/media/n" + std::to_string(i));
    const std::vector<fs::path> kept = placed.folders();
    ASSERT_EQ(kept.size(), static_cast<size_t>(kMaxPlacedFolders));
    EXPECT_EQ(kept.front(), "/media/n" + std::to_string(2 * kMaxPlacedFolders - 1));
    // Read back as a list also when it holds one folder, which the INI format would
    // read back as plain text.
    settings().remove(keys::placedFolders);
    PlacedFolders::addIn(settings().fileName(), "/media/one");
    EXPECT_EQ(PlacedFolders(settings()).folders(), std::vector<fs::path>{"/media/one"});
    useDownloadFolder("/media/today");
    EXPECT_EQ(PlacedFolders(settings()).toSweep(), (std::vector<fs::path>{"/media/today", "/media/one"}));
}

}  // namespace
}  // namespace fw::test

// The self-test, offline and online against the local test service, judged by what it
// prints and what it leaves behind on disk and on the service.

#include "support/service_fixture.h"
#include "transfer/background_tasks.h"
#include "transfer/self_test.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace fw {
namespace {

using local::FaultRule;
namespace fault = local::fault;

// The archive of Trip/a.bin (3000 bytes) and Trip/Sub/bé ✓.bin (5123 bytes): two stored
// entries with data descriptors, their central records and the end record.
constexpr int64_t kTripZipSize = (30 + 10 + 3000 + 16) + (30 + 20 + 5123 + 16) + (46 + 10) + (46 + 20) + 22;

// getline drops the line ends, and a newline at the very end adds no empty line. An empty line in
// the middle is kept and counts as a line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Compares printed lines with patterns (ECMAScript regular expressions, whole line).
void expectLines(const std::string& output, const std::vector<std::string>& patterns) {
    // A wrong number of lines fails with the whole output, yet the lines both sides have are still
    // compared, so the first one that differs is named too.
    const std::vector<std::string> lines = linesOf(output);
    EXPECT_EQ(lines.size(), patterns.size()) << output;
    for (size_t i = 0; i < std::min(lines.size(), patterns.size()); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i])))
            << "line " << i + 1 << ": " << lines[i] << "\n   expected: " << patterns[i];
}

// Gives patterns, not plain text, so dots, brackets and plus signs that are meant literally are
// escaped.
std::vector<std::string> offlineLines() {
    const std::string size = std::to_string(kTripZipSize);
    std::vector<std::string> lines{"Offline: ZIP stream and part splitting", "  ✓ folder plan → Trip\\.zip with 2 entries"};
    for (const int64_t p : {1000, 4096, 1048576}) {
        // Rounds up, as the last part may be short: the 8389 bytes of the archive make 9 parts of
        // 1000, 3 of 4096 and 1 of 1048576.
        const int64_t count = (kTripZipSize + p - 1) / p;
        lines.push_back("  ✓ partSize " + std::to_string(p) + ": " + std::to_string(count) + " exact parts, " + size +
                        " bytes = predicted " + size);
        lines.push_back("  ✓ unzip -t passes \\(CRC-32 \\+ data descriptors\\)");
        lines.push_back("  ✓ ditto extracts identical bytes");
    }
    return lines;
}

// Ids and codes differ from run to run, so only their alphabet is checked, and for a code its
// length of six.
const std::string kId = "[A-Za-z0-9_-]+";
const std::string kCode = "[A-Za-z0-9]{6}";

// Ends before the deletion lines, because their outcome differs between the tests, which add their
// own. The order matters: the failed-check test picks the first two lines by index.
std::vector<std::string> onlineLines(int64_t helloSize) {
    const std::string hello = std::to_string(helloSize);
    const std::string zip = std::to_string(kTripZipSize);
    return {
        "Online: anonymous send → receive → delete \\(expiry 1 h\\)",
        "  ✓ single file: sent hello-ferrywell\\.txt \\(" + hello + " B\\) → code " + kCode,
        "  ✓ code resolves to " + kId,
        "  ✓ metadata matches \\(hello-ferrywell\\.txt, " + hello + " B\\)",
        "  ✓ downloaded bytes identical \\(resumed with Range from byte 10\\)",
        "  ✓ zipped folder: sent Trip\\.zip \\(" + zip + " B\\) → code " + kCode,
        "  ✓ code resolves to " + kId,
        "  ✓ metadata matches \\(Trip\\.zip, " + zip + " B\\)",
        "  ✓ downloaded ZIP unzips to identical bytes",
    };
}

// "Hello from the Ferrywell Mac self-test yyyy-MM-dd HH:mm:ss +0000\n"
constexpr int64_t kHelloSize = 39 + 19 + 7;

// Takes the lists by value, so begin and end come from the same copy even for a temporary. The
// fold over the comma operator appends them from left to right.
template <class... Lists>
std::vector<std::string> joined(Lists... lists) {
    std::vector<std::string> out;
    (out.insert(out.end(), lists.begin(), lists.end()), ...);
    return out;
}

// Adds to the local service a private temporary folder, a stream that collects the printed lines
// and a count of part waits. A test sets its faults on the service first, then calls run, then
// looks at the output, the service and the disk.
class SelfTestTest : public test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ASSERT_TRUE(root_.isValid());
        // Neither "base" nor "nested" exists yet, so a run has to make both levels itself.
        base_ = std::filesystem::path(root_.path().toStdString()) / "base" / "nested";
        // Part retries are counted, not waited for.
        options_.partUpload.wait = [this](std::chrono::milliseconds, std::stop_token) {
            // Returning true at once lets the retry go ahead without a delay.
            ++partWaits_;
            return true;
        };
        options_.out = &out_;
    }

    int run(bool online) { return runSelfTest(base_, online, options_); }

    // is_empty throws if the folder is missing, so a true result also shows that the run made the
    // base folder.
    bool baseIsEmpty() const { return std::filesystem::is_empty(base_); }

    QTemporaryDir root_;
    std::filesystem::path base_;
    std::ostringstream out_;
    SelfTestOptions options_;
    int partWaits_ = 0;
};

TEST_F(SelfTestTest, OfflineChecksPassWithoutTouchingTheServiceAndLeaveNothing) {
    EXPECT_EQ(run(false), 0);
    expectLines(out_.str(), joined(offlineLines(), std::vector<std::string>{"SELFTEST OK"}));
    EXPECT_TRUE(service().requests().empty());
    EXPECT_TRUE(baseIsEmpty());  // made on the way, the work folder inside it gone
}

TEST_F(SelfTestTest, ABaseFolderThatCannotBeMadeFailsTheRun) {
    // Only the parent is made here: an ofstream creates a file but no folders, and the base itself
    // must not become a folder.
    std::filesystem::create_directories(base_.parent_path());
    std::ofstream(base_).put('x');  // a file where the folder should be
    EXPECT_EQ(run(false), 1);
    const std::vector<std::string> lines = linesOf(out_.str());
    // Stops the test on a wrong count, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("SELFTEST FAILED: ")) << lines[0];
    // The prefix alone isn't enough; a reason has to follow it.
    EXPECT_NE(lines[0], "SELFTEST FAILED: ");
}

TEST_F(SelfTestTest, OnlineSendsReceivesAndDeletesBothTransfers) {
    EXPECT_EQ(run(true), 0);
    expectLines(out_.str(), joined(offlineLines(), onlineLines(kHelloSize),
                                   std::vector<std::string>{"  ✓ deleted " + kId, "  ✓ deleted " + kId, "SELFTEST OK"}));

    // Both transfers are still listed by the service after their deletion, in the state deleted,
    // so their number and names can be checked too.
    const auto transfers = service().transfers();
    ASSERT_EQ(transfers.size(), 2u);
    for (const auto& t : transfers) EXPECT_EQ(t.state, local::TransferState::deleted) << t.name;
    EXPECT_EQ(transfers[0].name, "hello-ferrywell.txt");

    // The single file resumed from its ten bytes; the archive came whole.
    const auto downloads = service().requestsMatching("GET", "/dl/*");
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[0].header("Range"), "bytes=10-");
    EXPECT_FALSE(downloads[1].hasHeader("Range"));
    for (const auto& r : service().requests()) EXPECT_FALSE(r.hasHeader("Authorization")) << r.target;
    EXPECT_TRUE(baseIsEmpty());
}

TEST_F(SelfTestTest, OnlineSurvivesSmallPartsThatFailTheirFirstAttempt) {
    service().setForcedPartSize(1000);
    service().setFailPartFirstAttempt(503);
    EXPECT_EQ(run(true), 0);
    expectLines(out_.str(), joined(offlineLines(), onlineLines(kHelloSize),
                                   std::vector<std::string>{"  ✓ deleted " + kId, "  ✓ deleted " + kId, "SELFTEST OK"}));

    // Every part was refused once and then accepted.
    const int64_t parts = 1 + (kTripZipSize + 999) / 1000;
    // The greeting of 65 bytes fits in one part and the archive's 8389 bytes take 9, so 10
    // refusals are expected, each followed by one wait.
    int refused = 0;
    for (const auto& r : service().requestsMatching("PUT", "/api/transfers/*/parts/*")) refused += r.status == 503;
    EXPECT_EQ(refused, parts);
    EXPECT_EQ(partWaits_, parts);
}

TEST_F(SelfTestTest, ARefusedDeletionDoesNotFailTheRun) {
    service().addFault(FaultRule{"DELETE", "/api/transfers/*", 0, -1, fault::Status{500}});
    EXPECT_EQ(run(true), 0);
    // The checks all print their ✓ lines before the deletions are tried, and a deletion that fails
    // gets a ✗ line but leaves the result at 0.
    expectLines(out_.str(),
                joined(offlineLines(), onlineLines(kHelloSize),
                       std::vector<std::string>{"  ✗ delete " + kId + ": Injected failure\\.",
                                                "  ✗ delete " + kId + ": Injected failure\\.", "SELFTEST OK"}));
}

TEST_F(SelfTestTest, AFailedCheckDeletesWhatWasSentAndNamesTheCheck) {
    // The answer is well formed but names the wrong transfer. "someoneelse" would even match kId,
    // so the run has to compare it with the id it got when sending.
    service().addFault(FaultRule{"GET", "/api/code/*", 0, -1,
                                 fault::Status{200, R"({"id":"someoneelse"})"}});
    EXPECT_EQ(run(true), 1);
    const std::vector<std::string> online = onlineLines(kHelloSize);
    // The first failed check ends the online part: the archive is not sent, the one transfer made
    // so far is deleted, and only then comes the closing line that repeats the check.
    expectLines(out_.str(), joined(offlineLines(), std::vector<std::string>{
                                                       online[0],
                                                       online[1],
                                                       "  ✗ code resolves to someoneelse",
                                                       "  ✓ deleted " + kId,
                                                       "SELFTEST FAILED: code resolves to someoneelse",
                                                   }));
    const auto transfers = service().transfers();
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].state, local::TransferState::deleted);
    EXPECT_TRUE(baseIsEmpty());
}

TEST(WantedPartSize, GrowsByOneMiBPerStepBetweenSixteenAndSixtyFour) {
    // A step is 9000 MiB, so a part size of n MiB covers n steps with at most 9000 parts. 16 steps
    // still fit parts of 16 MiB, and one byte more needs 17.
    constexpr int64_t step = 9437184000;
    constexpr int64_t mib = 1048576;
    EXPECT_EQ(wantedPartSizeFor(0), 16 * mib);
    EXPECT_EQ(wantedPartSizeFor(16 * step), 16 * mib);
    EXPECT_EQ(wantedPartSizeFor(16 * step + 1), 17 * mib);
    EXPECT_EQ(wantedPartSizeFor(63 * step + 1), 64 * mib);
    // The cap wins over the part count here: 1000 steps in parts of 64 MiB make 140625 parts.
    EXPECT_EQ(wantedPartSizeFor(1000 * step), 64 * mib);
}

TEST(RunTool, ReportsTheExitStatusOrMinusOne) {
    EXPECT_EQ(runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}), 3);
    EXPECT_EQ(runTool(QStringLiteral("/bin/true"), {}), 0);
    // A tool that can't be started gives -1, which no exit status from 0 to 255 can be confused
    // with.
    EXPECT_EQ(runTool(QStringLiteral("/nonexistent/tool"), {}), -1);
}

}  // namespace
}  // namespace fw

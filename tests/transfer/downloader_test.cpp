// The downloader against the local test service, through the real transport.

#include "service/api_client.h"
#include "service/errors.h"
#include "support/file_tree.h"
#include "support/service_fixture.h"
#include "transfer/download/download_sink.h"
#include "transfer/download/downloader.h"
#include "transfer/progress_counter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fw {
namespace {

using namespace std::chrono_literals;
using local::FaultRule;
namespace fault = local::fault;

// Replaces whatever the file held, so a later call can also make it shorter. Missing parent
// folders are made first, because the folder of a partial file need not exist before the first
// download.
void writeAll(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A test seeds a transfer, may prepare partial_ and add a fault, then downloads and compares the
// file, the logged requests and waits_. One fixture object serves all the cases of a test's loop,
// so waits_ and counter_ carry over from case to case; service().reset() does not touch them.
class DownloaderTest : public test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ASSERT_TRUE(root_.isValid());
        partial_ = partialDownloadPath(root_.path().toStdString(), QStringLiteral("placeholder"));
    }

    // Puts a transfer of `bytes` on the service; partial_ becomes its partial file.
    QString seed(std::string bytes, std::optional<std::string> password = std::nullopt) {
        local::SeedSpec seedSpec;
        seedSpec.name = "file.bin";
        seedSpec.bytes = std::move(bytes);
        seedSpec.password = std::move(password);
        const QString id = QString::fromStdString(service().seedTransfer(seedSpec).id);
        partial_ = partialDownloadPath(root_.path().toStdString(), id);
        return id;
    }

    // Downloads into whatever partial_ names at the moment of the call, so a test may redirect it
    // after seeding. The wait callback notes each delay instead of sleeping, which lets a download
    // with eight waits of up to thirty seconds finish quickly.
    void download(const QString& id, int64_t expected, std::optional<QString> linkToken = std::nullopt,
                  std::stop_token stop = {}) {
        downloadTransfer(std::nullopt, id, linkToken, expected, partial_, counter_, stop,
                         [this](std::chrono::milliseconds delay, std::stop_token) {
                             waits_.push_back(std::chrono::duration_cast<std::chrono::seconds>(delay));
                             // True tells the downloader that the wait ran its course and the next
                             // attempt may go ahead.
                             return true;
                         });
    }

    std::vector<local::LoggedRequest> downloads() const { return service().requestsMatching("GET", "/dl/*"); }

    // The Range header of every download request, "" for one without.
    std::vector<std::string> ranges() const {
        std::vector<std::string> out;
        for (const auto& r : downloads()) out.push_back(r.header("Range").value_or(""));
        return out;
    }

    local::LocalService& service() const { return test::localService(); }

    QTemporaryDir root_;
    std::filesystem::path partial_;
    ProgressCounter counter_;
    std::vector<std::chrono::seconds> waits_;
};

TEST(DownloadRetryDelay, DoublesFromTwoSecondsUpToThirty) {
    std::vector<int64_t> delays;
    // The argument counts from zero, and there is one wait fewer than there are attempts, since
    // nothing is waited for after the last. Argument 3 gives 16 seconds; argument 4 would double
    // to 32 and is held at 30.
    for (int a = 0; a < kMaxDownloadAttempts - 1; ++a) delays.push_back(downloadRetryDelay(a).count());
    EXPECT_EQ(delays, (std::vector<int64_t>{2, 4, 8, 16, 30, 30, 30, 30}));
}

TEST(DownloadPath, EncodesIdAsSegmentAndTokenAsQueryValue) {
    struct Case {
        const char* id;
        std::optional<const char*> token;
        const char* path;
    } cases[] = {
        {"abc123", std::nullopt, "/dl/abc123"},
        {"a b", std::nullopt, "/dl/a%20b"},
        {"..", std::nullopt, "/dl/%2E%2E"},
        {"abc", "a&b=c+d", "/dl/abc?t=a%26b%3Dc%2Bd"},
        {"abc", "Az09-._~/?:@!$'()*,;", "/dl/abc?t=Az09-._~/?:@!$'()*,;"},
        {"abc", "%# é", "/dl/abc?t=%25%23%20%C3%A9"},
    };
    // The two parts are encoded by different rules. Dots in the id are escaped, while a token
    // keeps its dots, slashes and question marks, which a query may hold. In a token "&" would
    // begin another parameter and "+" may be read as a space, so both must be escaped.
    for (const Case& c : cases) {
        const std::optional<QString> token = c.token ? std::optional(QString::fromUtf8(*c.token)) : std::nullopt;
        EXPECT_EQ(downloadPath(QString::fromUtf8(c.id), token), c.path) << c.id;
    }
}

// The id becomes the file's name, so separators and dots are refused, even in "a.b", and so is an
// empty id. Letters, digits, "-" and "_" pass.
TEST(PartialDownloadPath, RefusesIdsThatAreNotSafeFileNames) {
    EXPECT_EQ(partialDownloadPath("/tmp/root", QStringLiteral("Ab-9_z")), "/tmp/root/downloads/Ab-9_z.part");
    for (const char* id : {"", "..", "a/b", "../x", "a b", "a.b"})
        EXPECT_THROW(partialDownloadPath("/tmp/root", QString::fromUtf8(id)), AppError) << id;
}

TEST(ContentRangeStart, ReadsTheFirstByteOnly) {
    EXPECT_EQ(contentRangeStart("bytes 10-99/100"), 10);
    EXPECT_EQ(contentRangeStart("bytes 0-0/*"), 0);
    EXPECT_EQ(contentRangeStart("Bytes 7-9/10"), 7);
    EXPECT_EQ(contentRangeStart("bytes */100"), std::nullopt);
    EXPECT_EQ(contentRangeStart("bytes 10"), std::nullopt);
    EXPECT_EQ(contentRangeStart("items 1-2/3"), std::nullopt);
    EXPECT_EQ(contentRangeStart(""), std::nullopt);
}

// How the download begins, by what the partial file already holds.
TEST_F(DownloaderTest, StartsFromWhatThePartialFileHolds) {
    const std::string bytes = test::randomBytes(100);
    struct Case {
        const char* name;
        std::optional<std::string> partial;  // none: no partial file
        std::vector<std::string> ranges;     // Range of each request
    } cases[] = {
        {"no partial file", std::nullopt, {""}},
        {"a correct partial file resumes", bytes.substr(0, 10), {"bytes=10-"}},
        {"a complete partial file needs no request", bytes, {}},
        {"a partial file longer than the transfer is discarded", bytes + "extra", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        const QString id = seed(bytes);
        if (c.partial) writeAll(partial_, *c.partial);
        download(id, 100);
        EXPECT_EQ(test::readWholeFile(partial_), bytes);
        // An expected list holding "" means one request without a Range header; an empty list
        // means that no request was sent. With 100 bytes expected, 10 held bytes resume at 10, 100
        // need nothing, and 105 cannot be a beginning of the transfer.
        EXPECT_EQ(ranges(), c.ranges);
        // The counter is shared by the cases, so this also shows that a download does not add to
        // what the previous one left there, and that resumed bytes are counted along with received
        // ones.
        EXPECT_EQ(counter_.total(), 100);
        EXPECT_TRUE(waits_.empty());
    }
}

// With no partial file, zero expected bytes do not count as already complete: one request still
// goes out, and the empty file is made.
TEST_F(DownloaderTest, AnEmptyTransferGivesAnEmptyFile) {
    const QString id = seed("");
    download(id, 0);
    EXPECT_TRUE(std::filesystem::exists(partial_));
    EXPECT_EQ(std::filesystem::file_size(partial_), 0u);
    EXPECT_EQ(ranges(), (std::vector<std::string>{""}));
}

// Answers that make the downloader throw away what it holds and start over, without
// waiting and without counting an attempt.
TEST_F(DownloaderTest, StartsOverWhenThePartialFileNoLongerFits) {
    const std::string bytes = test::randomBytes(100);
    struct Case {
        const char* name;
        local::FaultAction action;
        std::vector<std::string> ranges;
    } cases[] = {
        // A 200 to a resumed request: the file is rewritten from its first byte.
        {"service ignores Range", fault::IgnoreRange{}, {"bytes=10-"}},
        {"416", fault::Status{416, R"({"error":"range","message":"Bad range."})"}, {"bytes=10-", ""}},
        {"206 from another byte", fault::WrongContentRange{1}, {"bytes=10-", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        const QString id = seed(bytes);
        // Wrong bytes make the comparison below fail if the downloader keeps any of them; a
        // correct beginning would hide that.
        writeAll(partial_, std::string(10, 'x'));  // not the transfer's first bytes
        // The fault strikes one request only, so the repeated request after a 416 or a wrong start
        // gets the ordinary answer.
        service().addFault(FaultRule{"GET", "/dl/*", 0, 1, c.action});
        download(id, 100);
        EXPECT_EQ(test::readWholeFile(partial_), bytes);
        EXPECT_EQ(ranges(), c.ranges);
        EXPECT_TRUE(waits_.empty());
        EXPECT_EQ(counter_.total(), 100);
    }
}

// Another writer changed the partial file while the resumed request was out (an instance
// that took no lock, or a clean-up): the answer's bytes land where they were asked for,
// never after whatever the file holds now.
TEST_F(DownloaderTest, AResumeWritesAtTheByteItAskedFor) {
    const std::string bytes = test::randomBytes(100000);
    const std::string first = bytes.substr(0, 10000);
    struct Case {
        const char* name;
        std::string meanwhile;  // what the partial file holds when the answer comes
        std::vector<std::string> ranges;
    } cases[] = {
        {"the file grew", first + std::string(4 << 10, 'y'), {"bytes=10000-"}},
        // What was before the asked-for byte is gone: nothing to continue, start over.
        {"the file shrank", first.substr(0, 10), {"bytes=10000-", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        const QString id = seed(bytes);
        writeAll(partial_, first);
        // Requests must be held before the thread starts, or the answer could arrive before the
        // file is changed.
        service().holdRequests("GET", "/dl/*");
        std::exception_ptr failure;
        std::thread downloading([&] {
            try {
                download(id, 100000);
            } catch (...) {
                // An exception leaving a thread's function would end the whole program, so it is
                // carried out and checked after the join.
                failure = std::current_exception();
            }
        });
        // Once the request is held, its Range has been fixed from the 10000 bytes on disk.
        // Changing the file earlier could change what is asked for.
        ASSERT_TRUE(service().waitForHeld(1, 10s));
        // The grown file has 14096 bytes, and the answer must overwrite the extra 4096 from byte
        // 10000 on. The shrunk one has 10, so writing at 10000 would leave a hole of 9990 bytes.
        writeAll(partial_, c.meanwhile);
        service().releaseRequests();
        downloading.join();
        EXPECT_FALSE(failure);
        // Compared inside EXPECT_TRUE so that a failure does not print 100000 random bytes.
        EXPECT_TRUE(test::readWholeFile(partial_) == bytes) << "byte-exact, of the transfer's length";
        EXPECT_EQ(ranges(), c.ranges);
    }
}

// Answers that leave the file short: the next attempt, after a wait, asks for the rest.
TEST_F(DownloaderTest, AShortFileIsResumedAfterAWait) {
    const std::string bytes = test::randomBytes(100000);
    struct Case {
        const char* name;
        local::FaultAction action;
        std::vector<std::string> ranges;
    } cases[] = {
        {"body cut short", fault::CutBodyAfter{40000}, {"", "bytes=40000-"}},
        // Bytes that claim to start somewhere never reach a file that holds nothing yet.
        {"206 to a request without Range", fault::Status{206, "not the file's first bytes"}, {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        // Resetting the service leaves the waits of the previous case in place.
        waits_.clear();
        const QString id = seed(bytes);
        service().addFault(FaultRule{"GET", "/dl/*", 0, 1, c.action});
        download(id, 100000);
        EXPECT_EQ(test::readWholeFile(partial_), bytes);
        EXPECT_EQ(ranges(), c.ranges);
        // Both cases count as a failed first attempt and cost the first delay. The cut body leaves
        // 40000 bytes to resume from; the unasked-for 206 leaves none, so the second request again
        // has no Range.
        EXPECT_EQ(waits_, (std::vector<std::chrono::seconds>{2s}));
    }
}

TEST_F(DownloaderTest, AFolderThatCannotBeMadeFailsBeforeAnyRequest) {
    const QString id = seed(test::randomBytes(10));
    writeAll(root_.path().toStdString() + "/in-the-way", "a file where the folder should be");
    // Set after seeding, because seed() points partial_ at the usual place. A regular file stands
    // where a parent folder is needed, so making the folders must fail.
    partial_ = std::filesystem::path(root_.path().toStdString()) / "in-the-way" / "downloads" / "x.part";
    EXPECT_THROW(download(id, 10), std::filesystem::filesystem_error);
    EXPECT_TRUE(downloads().empty());
}

// Refusals that another try cannot change end the download on the first attempt;
// the rest are tried nine times with growing waits.
TEST_F(DownloaderTest, RetriesOnlyWhatMayPassLater) {
    const std::vector<std::chrono::seconds> allWaits{2s, 4s, 8s, 16s, 30s, 30s, 30s, 30s};
    struct Case {
        int status;
        bool retried;
    } cases[] = {{404, false}, {403, false}, {410, false}, {400, false},
                 {408, true},  {429, true},  {500, true},  {503, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        service().reset();
        waits_.clear();
        const QString id = seed(test::randomBytes(50));
        // With -1 the fault never runs out, so a retried status fails on every attempt and the
        // last refusal reaches the caller.
        service().addFault(FaultRule{"GET", "/dl/*", 0, -1, fault::Status{c.status}});
        try {
            download(id, 50);
            // Unlike FAIL, this does not return from the test, so the remaining statuses are still
            // tried.
            ADD_FAILURE() << "no failure";
        } catch (const APIError& e) {
            EXPECT_EQ(e.status(), c.status);
        }
        EXPECT_EQ(downloads().size(), c.retried ? 9u : 1u);
        EXPECT_EQ(waits_, c.retried ? allWaits : std::vector<std::chrono::seconds>{});
    }
}

// The refusal's text is the service's message, or the fixed sentence when it sent none.
TEST_F(DownloaderTest, A404FailsAtOnceWithItsText) {
    struct Case {
        const char* name;
        std::optional<std::string> body;
        QString text;
    } cases[] = {
        {"without a message", "", QStringLiteral("Not found.")},
        {"with the service's message", R"({"error":"not_found","message":"Gone fishing."})",
         QStringLiteral("Gone fishing.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        const QString id = seed(test::randomBytes(10));
        service().addFault(FaultRule{"GET", "/dl/*", 0, -1, fault::Status{404, *c.body}});
        try {
            download(id, 10);
            ADD_FAILURE() << "no failure";
        } catch (const APIError& e) {
            EXPECT_EQ(e.status(), 404);
            EXPECT_EQ(errorText(e), c.text);
        }
        EXPECT_EQ(downloads().size(), 1u);
        EXPECT_TRUE(waits_.empty());
    }
}

// A 416 to a request that asked for no range cannot be mended by starting over.
TEST_F(DownloaderTest, A416WithoutRangeIsAnOrdinaryRefusal) {
    const QString id = seed(test::randomBytes(50));
    service().addFault(FaultRule{"GET", "/dl/*", 0, -1, fault::Status{416}});
    try {
        download(id, 50);
        FAIL() << "no failure";
    } catch (const APIError& e) {
        EXPECT_EQ(e.status(), 416);
    }
    // Starting over helps only when the next request would differ. This one had no Range already,
    // so a repeat would be the same request, and the refusal is passed on after a single attempt.
    EXPECT_EQ(ranges(), (std::vector<std::string>{""}));
}

// The file is opened only once an attempt is under way, so this failure is retried like a passing
// one: nine requests go out before the error is reported. A parent folder that cannot be made, by
// contrast, stops the download before the first.
TEST_F(DownloaderTest, AFileThatCannotBeWrittenIsRetriedAndReported) {
    const QString id = seed(test::randomBytes(50));
    std::filesystem::create_directories(partial_);  // a folder where the file should be
    EXPECT_THROW(download(id, 50), std::filesystem::filesystem_error);
    EXPECT_EQ(downloads().size(), 9u);
}

TEST_F(DownloaderTest, AProtectedTransferSendsItsTokenEncodedInTheQuery) {
    const std::string bytes = test::randomBytes(64);
    const QString id = seed(bytes, "secret");
    const QString token = APIClient().unlock(id, QStringLiteral("secret"));
    download(id, 64, token);
    EXPECT_EQ(test::readWholeFile(partial_), bytes);

    // A token holding the characters a query gives meaning to still reaches the service whole.
    service().clearLog();
    // The finished file already has the 64 expected bytes, so with it in place no request would be
    // sent and there would be no query to look at.
    std::filesystem::remove(partial_);
    EXPECT_THROW(download(id, 64, QStringLiteral("a&b=c+d/e")), APIError);
    // Reading the first element of an empty log would be undefined, so the test stops here if
    // nothing was sent.
    ASSERT_FALSE(downloads().empty());
    EXPECT_EQ(downloads().front().target, "/dl/" + id.toStdString() + "?t=a%26b%3Dc%2Bd/e");
}

TEST_F(DownloaderTest, CancellationMidBodyKeepsWhatArrived) {
    // 128 MiB, large enough for the stop to land while the body is still arriving.
    const std::string bytes = test::randomBytes(128 << 20);
    const int64_t size = static_cast<int64_t>(bytes.size());
    const QString id = seed(bytes);

    std::stop_source stop;
    // Waits until the counter shows the first bytes and then cancels the download, so that
    // something has arrived by then. Its own stop token ends the loop if the download finishes
    // without counting anything; the jthread destructor requests that stop too when the test
    // returns early.
    std::jthread canceller([&](std::stop_token done) {
        while (!done.stop_requested() && counter_.total() == 0) std::this_thread::yield();
        stop.request_stop();
    });
    try {
        download(id, size, std::nullopt, stop.get_token());
        FAIL() << "the download was not cancelled";
    } catch (const TransportError& e) {
        EXPECT_TRUE(e.isCancelled());
    }
    canceller.request_stop();
    canceller.join();

    const std::string kept = test::readWholeFile(partial_);
    // Both bounds matter for the resume below: an empty file would send no Range, and a full one
    // would send no request.
    ASSERT_GT(kept.size(), 0u);
    ASSERT_LT(kept.size(), bytes.size());
    EXPECT_EQ(kept, bytes.substr(0, kept.size()));

    // The next download resumes from it.
    service().clearLog();
    download(id, size);
    EXPECT_EQ(ranges(), (std::vector<std::string>{"bytes=" + std::to_string(kept.size()) + "-"}));
    EXPECT_TRUE(test::readWholeFile(partial_) == bytes);
}

TEST_F(DownloaderTest, CancellationDuringAWaitEndsTheDownload) {
    const QString id = seed(test::randomBytes(50));
    // A 503 is retried, which is what brings the download to its wait.
    service().addFault(FaultRule{"GET", "/dl/*", 0, -1, fault::Status{503}});
    std::stop_source stop;
    // Called directly because the fixture's helper passes a callback that does not sleep and
    // reports every wait as completed.
    EXPECT_THROW(downloadTransfer(std::nullopt, id, std::nullopt, 50, partial_, counter_, stop.get_token(),
                                  [&](std::chrono::milliseconds, std::stop_token token) {
                                      // The stop is requested before the sleep begins, so the
                                      // hour-long sleep has to notice it and return at once. The
                                      // download then ends as a transport error, not with the 503
                                      // that led to the wait.
                                      stop.request_stop();
                                      return sleepUnlessStopped(3600s, token);
                                  }),
                 TransportError);
    // No second attempt follows the interrupted wait.
    EXPECT_EQ(downloads().size(), 1u);
}

}  // namespace
}  // namespace fw

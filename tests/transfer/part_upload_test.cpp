// Part uploads against the local test service: what goes over the wire, which failures
// are tried again and how often, how progress is counted, and how cancellation ends it.

#include "service/errors.h"
#include "service/transport.h"
#include "support/file_tree.h"
#include "support/service_fixture.h"
#include "transfer/background_tasks.h"
#include "transfer/upload/part_upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fw {
namespace {

using namespace std::chrono_literals;
using local::FaultRule;
namespace fault = local::fault;

// Runs uploadPart against the local test service and compares three records of what happened: the
// requests the service logged, the delays the upload asked for, and the progress counter. A test
// creates a transfer, arms a fault or a hold for that transfer's parts where it needs one, then
// makes the call. Most calls take a wait that records and returns at once, so a full run of
// retries costs no real time. Together the tests pin six attempts with five doubling waits for
// passing failures, one attempt for final ones, and a counter that keeps only the bytes of a
// successful attempt.
class PartUploadTest : public test::ServiceTest {
protected:

    // A transfer on the service, made the way the uploader makes one.
    CreatedTransfer createTransfer(int64_t size, int64_t partSize) {
        // The plan is one file that fills the whole transfer, so offsets in the file and in the
        // transfer agree: size 120 with partSize 10 gives parts 1 to 12, and part n starts at (n -
        // 1) * 10.
        CreateTransferBody body;
        body.name = QStringLiteral("part.bin");
        body.size = size;
        body.files = {FileEntry{body.name, size}};
        body.expiresIn = 3600;
        body.partSize = partSize;
        return api.postJSON<CreatedTransfer>("/api/transfers", body.toJson());
    }

    // A wait that only records: the delays asked for and the counter's total at that moment.
    PartUploadOptions recordingWaits() {
        PartUploadOptions options;
        // The lambda keeps a pointer to the fixture, so the options must not outlive the test.
        // Returning true means the wait ran to its end and lets the upload try again; false would
        // mean it was stopped.
        options.wait = [this](std::chrono::milliseconds delay, std::stop_token) {
            waits.push_back(delay);
            totalsDuringWaits.push_back(counter.total());
            return true;
        };
        return options;
    }

    // Only this transfer's parts: the service is shared by the whole test program, and a
    // request that an earlier test cancelled may be logged after this test began (and
    // would take a fault or a hold meant for this one).
    static std::string partsPattern(const CreatedTransfer& created) {
        return "/api/transfers/" + created.id.toStdString() + "/parts/*";
    }
    // Holds every PUT the service logged for this transfer, failed attempts included, so its size
    // is the number of requests and not the number of parts that arrived.
    std::vector<local::LoggedRequest> partsOf(const CreatedTransfer& created) {
        return service().requestsMatching("PUT", partsPattern(created));
    }
    size_t partRequests(const CreatedTransfer& created) { return partsOf(created).size(); }

    APIClient api;
    // One counter serves all attempts of a call, which is how bytes left over from a failed
    // attempt would show up.
    ProgressCounter counter;
    test::FileTree files;
    // One entry for each wait, so its size is the number of attempts minus one when the last
    // attempt also fails or succeeds without a further wait.
    std::vector<std::chrono::milliseconds> waits;
    // Filled in step with waits: entry i is the counter's total when wait i began.
    std::vector<int64_t> totalsDuringWaits;
};

// Gives the first n of the five waits that lie between six attempts, so firstDelays(3) is 1, 2 and
// 4 seconds. n must lie between 0 and 5, since the end of the range is computed without a check.
std::vector<std::chrono::milliseconds> firstDelays(size_t n) {
    const std::vector<std::chrono::milliseconds> all{1s, 2s, 4s, 8s, 16s};
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST_F(PartUploadTest, SendsTheRangeToThePartsPathWithTheOwnerToken) {
    const std::string token = service().addAccount();
    // The client is replaced before the transfer is created, so the transfer and its part are sent
    // with the same account token, which the Authorization check below expects.
    api = APIClient(QString::fromStdString(token));
    const std::string bytes = test::randomBytes(120);
    const auto file = files.file("data.bin", bytes);
    const CreatedTransfer created = createTransfer(120, 10);

    // Part 12 is the last of twelve: it starts at 11 * 10 = 110 and its 10 bytes reach exactly to
    // the end of the 120-byte file.
    const PartETag tag = uploadPart(api, created.id, created.ownerToken,
                                    PartPayload::fileRange(12, file, 110, 10), counter, {}, recordingWaits());

    EXPECT_EQ(tag.partNumber, 12);
    EXPECT_FALSE(tag.etag.isEmpty());
    EXPECT_EQ(counter.total(), 10);
    const auto logged = partsOf(created);
    // Must be fatal, because front() on an empty vector is undefined.
    ASSERT_EQ(logged.size(), 1u);
    const auto& put = logged.front();
    EXPECT_EQ(put.target, "/api/transfers/" + created.id.toStdString() + "/parts/12");
    EXPECT_EQ(put.header("X-Owner-Token"), created.ownerToken.toStdString());
    EXPECT_EQ(put.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(put.header("Authorization"), "Bearer " + token);
    // libcurl can add "Expect: 100-continue" to an upload by itself and then hold the body back
    // while it waits for an interim answer; part uploads have to go out without it.
    EXPECT_FALSE(put.hasHeader("Expect"));
    EXPECT_EQ(put.body, bytes.substr(110, 10));
    EXPECT_EQ(service().transfer(created.id.toStdString())->partsReceived, std::vector<int>{12});
}

// The length comes from the plan and not from the file's present end: part 2 is bytes 10 to 19,
// and bytes 20 to 29, which the plan did not know, stay out of the body.
TEST_F(PartUploadTest, BytesAFileGainedAfterPlanningAreNotSent) {
    const std::string bytes = test::randomBytes(30);
    const auto file = files.file("grew.bin", bytes);
    const CreatedTransfer created = createTransfer(20, 10);  // planned when it had 20 bytes

    uploadPart(api, created.id, created.ownerToken, PartPayload::fileRange(2, file, 10, 10), counter, {});

    const auto logged = partsOf(created);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged.front().body, bytes.substr(10, 10));
}

struct TransientCase {
    const char* name;
    local::FaultAction action;
    // How many requests the fault hits before the service answers normally, so the upload needs
    // failures + 1 attempts. It may not exceed 5, the number of waits there are.
    int failures;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TransientCase& c, std::ostream* os) { *os << c.name; }

class PartUploadTransientTest : public PartUploadTest, public testing::WithParamInterface<TransientCase> {};

// With three failures the service sees four requests, the waits are 1, 2 and 4 seconds, and the
// counter reads 0 at each of them and 100 at the end.
TEST_P(PartUploadTransientTest, IsTriedAgainAfterWaitsThatDoubleAndCountsOnce) {
    const TransientCase& c = GetParam();
    const auto file = files.file("data.bin", test::randomBytes(100));
    const CreatedTransfer created = createTransfer(100, 100);
    // The pattern names this transfer, so the rule has to be added after createTransfer has
    // returned the id.
    service().addFault(FaultRule{"PUT", partsPattern(created), 0, c.failures, c.action});

    const PartETag tag = uploadPart(api, created.id, created.ownerToken, PartPayload::fileRange(1, file, 0, 100),
                                    counter, {}, recordingWaits());

    EXPECT_FALSE(tag.etag.isEmpty());
    EXPECT_EQ(partRequests(created), static_cast<size_t>(c.failures + 1));
    EXPECT_EQ(waits, firstDelays(static_cast<size_t>(c.failures)));
    // A failed attempt's bytes are taken back before the wait.
    EXPECT_EQ(totalsDuringWaits, std::vector<int64_t>(static_cast<size_t>(c.failures), 0));
    // Four attempts at 100 bytes still count as 100, not 400.
    EXPECT_EQ(counter.total(), 100);
}

// Status 200 is not enough for success: an answer without an etag, or one that is not JSON, is
// tried again just like a 503. The case names become part of the test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, PartUploadTransientTest,
    testing::Values(TransientCase{"Status503ThreeTimes", fault::Status{503}, 3},
                    TransientCase{"Status408", fault::Status{408}, 1},
                    TransientCase{"Status429", fault::Status{429}, 1},
                    TransientCase{"Status500", fault::Status{500}, 1},
                    TransientCase{"AnswerCutShort", fault::CutBodyAfter{3}, 1},
                    TransientCase{"SuccessWithoutEtag", fault::Status{200, R"({"tag":"x"})"}, 2},
                    TransientCase{"SuccessThatIsNotJSON", fault::Status{200, "etag", "text/plain"}, 1}),
    [](const testing::TestParamInfo<TransientCase>& info) { return std::string(info.param.name); });

struct FinalStatusCase {
    int status;
    // Counts the first attempt too: 1 means no retry, 6 means that every wait was used up.
    int attempts;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FinalStatusCase& c, std::ostream* os) { *os << "status " << c.status; }

class PartUploadFinalStatusTest : public PartUploadTest, public testing::WithParamInterface<FinalStatusCase> {};

// A 404 ends after one request with no wait. A 503 ends after six, with waits of 1, 2, 4, 8 and 16
// seconds, and the caller gets the status of the failure itself rather than a general error.
TEST_P(PartUploadFinalStatusTest, EndsWithTheStatusAfterItsAttempts) {
    const FinalStatusCase& c = GetParam();
    const auto file = files.file("data.bin", test::randomBytes(50));
    const CreatedTransfer created = createTransfer(50, 50);
    // The count of -1 keeps the fault in force for every attempt, so no retry can succeed.
    service().addFault(FaultRule{"PUT", partsPattern(created), 0, -1, fault::Status{c.status}});

    try {
        uploadPart(api, created.id, created.ownerToken, PartPayload::fileRange(1, file, 0, 50), counter, {},
                   recordingWaits());
        // FAIL returns from the test, so the checks below run only after the expected exception
        // was caught. An exception of another type leaves the test body and is reported as a
        // failure.
        FAIL() << "the upload succeeded";
    } catch (const APIError& e) {
        EXPECT_EQ(e.status(), c.status);
    }
    EXPECT_EQ(partRequests(created), static_cast<size_t>(c.attempts));
    EXPECT_EQ(waits, firstDelays(static_cast<size_t>(c.attempts - 1)));
    EXPECT_EQ(counter.total(), 0);
}

// 429 is the one 4xx status here that is retried; the others end at once, since the same request
// would be refused again.
INSTANTIATE_TEST_SUITE_P(Statuses, PartUploadFinalStatusTest,
                         testing::Values(FinalStatusCase{400, 1}, FinalStatusCase{401, 1}, FinalStatusCase{403, 1},
                                         FinalStatusCase{404, 1}, FinalStatusCase{409, 1}, FinalStatusCase{500, 6},
                                         FinalStatusCase{503, 6}, FinalStatusCase{429, 6}),
                         [](const testing::TestParamInfo<FinalStatusCase>& info) {
                             return "Status" + std::to_string(info.param.status);
                         });

TEST_F(PartUploadTest, SuccessesWithoutATagEndWithTheDecodingErrorAfterSixAttempts) {
    const auto file = files.file("data.bin", test::randomBytes(50));
    const CreatedTransfer created = createTransfer(50, 50);
    // "{}" is valid JSON, so what fails is the missing etag and not the parsing.
    service().addFault(FaultRule{"PUT", partsPattern(created), 0, -1, fault::Status{200, "{}"}});

    EXPECT_THROW(uploadPart(api, created.id, created.ownerToken, PartPayload::fileRange(1, file, 0, 50), counter,
                            {}, recordingWaits()),
                 DecodingError);
    EXPECT_EQ(partRequests(created), 6u);
}

TEST_F(PartUploadTest, DroppedConnectionsAreTriedAgain) {
    const auto file = files.file("data.bin", test::randomBytes(100));
    const CreatedTransfer created = createTransfer(100, 100);
    // libcurl itself may resend once when a reused connection turns out dead; whichever
    // layer tries again, the part arrives and counts once.
    service().addFault(FaultRule{"PUT", partsPattern(created), 0, 3, fault::DropConnection{}});

    const PartETag tag = uploadPart(api, created.id, created.ownerToken, PartPayload::fileRange(1, file, 0, 100),
                                    counter, {}, recordingWaits());

    EXPECT_FALSE(tag.etag.isEmpty());
    // Neither the requests nor the waits are compared here: a resend inside libcurl can use up one
    // of the three drops without any wait being asked for.
    EXPECT_EQ(counter.total(), 100);
}

// The waits stand in for the attempts: five waits lie between six attempts, while the number of
// requests could be higher through libcurl's own resends.
TEST_F(PartUploadTest, AConnectionThatKeepsDroppingEndsWithTheTransportErrorAfterSixAttempts) {
    const auto file = files.file("data.bin", test::randomBytes(100));
    const CreatedTransfer created = createTransfer(100, 100);
    service().addFault(FaultRule{"PUT", partsPattern(created), 0, -1, fault::DropConnection{}});

    try {
        uploadPart(api, created.id, created.ownerToken, PartPayload::fileRange(1, file, 0, 100), counter, {},
                   recordingWaits());
        FAIL() << "the upload succeeded";
    } catch (const TransportError& e) {
        // A cancelled request can also surface as a TransportError, so the type alone would not
        // show that the connection was the cause.
        EXPECT_FALSE(e.isCancelled());
    }
    EXPECT_EQ(waits, firstDelays(5));
    EXPECT_EQ(totalsDuringWaits, std::vector<int64_t>(5, 0));
}

// A file that cannot be opened counts as a passing failure and gets all six attempts, then the
// file system's own error reaches the caller. No attempt gets as far as a request.
TEST_F(PartUploadTest, AMissingFileIsTriedAgainWithoutSendingAnything) {
    const CreatedTransfer created = createTransfer(50, 50);

    EXPECT_THROW(uploadPart(api, created.id, created.ownerToken,
                            PartPayload::fileRange(1, files.path("gone.bin"), 0, 50), counter, {}, recordingWaits()),
                 std::filesystem::filesystem_error);
    EXPECT_EQ(waits, firstDelays(5));
    EXPECT_EQ(partRequests(created), 0u);
}

// Part 2 needs bytes 50 to 99 but the file ends at 60. Unlike a missing file this is final: no
// wait is asked for, and the message names the file.
TEST_F(PartUploadTest, AFileThatGotShorterEndsAtOnceWithItsSentence) {
    const auto file = files.file("shrunk.bin", test::randomBytes(60));
    const CreatedTransfer created = createTransfer(100, 50);  // planned when it had 100 bytes

    try {
        uploadPart(api, created.id, created.ownerToken, PartPayload::fileRange(2, file, 50, 50), counter, {},
                   recordingWaits());
        FAIL() << "the upload succeeded";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("shrunk.bin changed while sending."));
    }
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(counter.total(), 0);
    // Looks at the parts the service accepted, not at its request log, so the test leaves open
    // whether a request had already begun.
    EXPECT_TRUE(service().transfer(created.id.toStdString())->partsReceived.empty());
}

TEST_F(PartUploadTest, CancellingWhileThePartIsOnTheWayEndsWithTheCancellationError) {
    const auto file = files.file("data.bin", test::randomBytes(100));
    const CreatedTransfer created = createTransfer(100, 100);
    service().holdRequests("PUT", partsPattern(created));
    std::stop_source stop;
    std::exception_ptr outcome;

    // uploadPart blocks until it ends, so it needs its own thread for the stop to come from
    // outside. The exception is stored because one that left the thread function would terminate
    // the program; join makes outcome and waits readable here.
    std::thread upload([&] {
        try {
            uploadPart(api, created.id, created.ownerToken, PartPayload::fileRange(1, file, 0, 100), counter,
                       stop.get_token(), recordingWaits());
        } catch (...) {
            outcome = std::current_exception();
        }
    });
    // Once the service holds the request the upload is known to be in flight, so the stop cannot
    // arrive before the sending began.
    ASSERT_TRUE(service().waitForHeld(1, 10s));
    stop.request_stop();
    // Joining while the request is still held proves that the stop ended the call: no answer could
    // have come. The hold is lifted afterwards because later tests share the service.
    upload.join();
    service().releaseRequests();

    EXPECT_TRUE(isCancellation(outcome)) << errorText(outcome).toStdString();
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(counter.total(), 0);
}

// Three attempts get a 503. The waits of 1 and 2 seconds are skipped by returning true, the third
// is stopped and returns false, and no fourth request may follow.
TEST_F(PartUploadTest, CancellingDuringAWaitEndsWithoutAnotherRequest) {
    const auto file = files.file("data.bin", test::randomBytes(100));
    const CreatedTransfer created = createTransfer(100, 100);
    service().addFault(FaultRule{"PUT", partsPattern(created), 0, -1, fault::Status{503}});
    std::stop_source stop;
    PartUploadOptions options;
    int waitsSeen = 0;
    options.wait = [&](std::chrono::milliseconds delay, std::stop_token token) {
        if (++waitsSeen < 3) return true;
        // The third wait (4 s) is real and long; a stop from elsewhere must cut it short.
        EXPECT_EQ(delay, 4s);
        // A jthread joins when it is destroyed, which is after the return value below has been
        // computed, so the stop is requested while the sleep is under way.
        std::jthread stopper([&] {
            std::this_thread::sleep_for(20ms);
            stop.request_stop();
        });
        // Sleeps on the token uploadPart handed over, not on one taken from stop here. If that
        // token were not tied to the caller's source, the test would hang for an hour.
        return sleepUnlessStopped(std::chrono::hours(1), token);
    };

    std::exception_ptr outcome;
    try {
        uploadPart(api, created.id, created.ownerToken, PartPayload::fileRange(1, file, 0, 100), counter,
                   stop.get_token(), options);
    } catch (...) {
        outcome = std::current_exception();
    }

    EXPECT_TRUE(isCancellation(outcome)) << errorText(outcome).toStdString();
    EXPECT_EQ(waitsSeen, 3);
    EXPECT_EQ(partRequests(created), 3u);
}

TEST(RetryWaitTest, ReturnsAfterItsTimeAndAtOnceWhenStopped) {
    // A default stop_token has no source and can never be stopped, so this wait can only end by
    // its time.
    EXPECT_TRUE(sleepUnlessStopped(0ms, {}));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(sleepUnlessStopped(std::chrono::hours(1), stop.get_token()));
}

}  // namespace
}  // namespace fw

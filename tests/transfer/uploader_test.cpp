// Whole uploads against the local test service: the create body, parts in flight, the
// complete request, the two end checks, and the abort and clean-up after every failure.

#include "service/errors.h"
#include "service/site_links.h"
#include "service/transport.h"
#include "support/file_tree.h"
#include "support/service_fixture.h"
#include "transfer/background_tasks.h"
#include "transfer/upload/uploader.h"
#include "transfer/upload/zip_stream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fw {
namespace {

using namespace std::chrono_literals;
using local::FaultRule;
namespace fault = local::fault;
namespace fs = std::filesystem;

// Holds, faults and log queries share this pattern, so they all match the same requests: any part
// of any transfer.
constexpr const char* kPartPaths = "/api/transfers/*/parts/*";
// 16,777,216 bytes, the size the uploader asks for in the create body. The answer decides the size
// really used, which is how setForcedPartSize(1000) gets several parts out of a few kilobytes.
constexpr int64_t kWantedPartSize = 16 << 20;

// Returns the exception instead of checking it here, so one failure can go through isCancellation,
// errorAs and errorText in turn. Null means the work ended normally.
std::exception_ptr failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Rethrows the stored exception to recover its type and returns a copy. The error must hold an
// exception, because std::rethrow_exception has no defined behaviour for a null pointer.
template <class E>
E errorAs(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
        // The text is recorded before the rethrow. With another type there is no E to return, so
        // the original exception leaves the helper and ends the test.
        ADD_FAILURE() << "unexpected error: " << errorText(std::current_exception()).toStdString();
        throw;
    }
}

// A body that isn't a JSON object gives an empty object, so later lookups come back Undefined and
// the comparisons fail there.
QJsonObject jsonOf(const std::string& body) { return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object(); }

// Zips the plan's items a second time, apart from the uploader, to get the expected bytes. The
// files must still be on disk as planned, and two streams over the same items must give identical
// bytes.
std::string archiveOf(const SendPlan& plan) {
    ZipStream stream(plan.items);
    std::string bytes;
    // An empty chunk marks the end of the stream, so it is tested before anything is appended.
    for (auto chunk = stream.next(); !chunk.empty(); chunk = stream.next()) bytes.append(chunk.data(), chunk.size());
    return bytes;
}

class UploaderTest : public test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Kept apart from the "in" folder that holds the files to send, so those never count in
        // tempRootIsEmpty().
        tempRoot = files.folder("temp");
        // Retries happen at once: the waits themselves are the part upload's tests.
        partOptions.wait = [](std::chrono::milliseconds, std::stop_token stop) { return sleepUnlessStopped(0ms, stop); };
    }

    // A plan of one file sends the file's own bytes with no archive around them, so tests can
    // compare the stored bytes with the file itself.
    SendPlan singleFilePlan(const std::string& bytes, const std::string& name = "data.bin") {
        return SendPlan::build({files.file("in/" + name, bytes)});
    }
    // Numbering from 1000 keeps the names equally long, so name order and number order agree:
    // without it "file-10" would sort before "file-2". Tests count on items[2] being
    // file-1002.bin.
    SendPlan zippedPlan(int fileCount, size_t fileSize) {
        for (int i = 0; i < fileCount; ++i)
            files.randomFile("in/Folder/file-" + std::to_string(1000 + i) + ".bin", fileSize, static_cast<uint32_t>(i));
        return SendPlan::build({files.path("in/Folder")});
    }

    // Takes api and partOptions as they are at this moment, so a test that changes either must do
    // it before this call. The counter is shared with the fixture, which lets tests read the total
    // after the run.
    std::unique_ptr<Uploader> uploader(const SendPlan& plan, const SendOptions& options = {}) {
        return std::make_unique<Uploader>(api, plan, options, tempRoot, counter, kWantedPartSize, partOptions);
    }

    // An abort may still be on its way when run() has already thrown, so the background tasks are
    // waited for before the log is read. Call it once the upload has ended.
    std::vector<local::LoggedRequest> aborts() {
        waitForBackgroundTasks();
        return service().requestsMatching("POST", "/api/transfers/*/abort");
    }
    // The service is shared by the whole test program, and a request that an earlier
    // test cancelled after its body went out is logged when the server gets to it, which
    // may be after this test began: only requests about this test's transfers count.
    std::vector<local::LoggedRequest> requestsOfThisTest(const std::string& method = {},
                                                         const std::string& pattern = "/**") {
        // Transfers the service knows now serve as the filter, so a request under an id it never
        // registered is dropped too.
        std::set<std::string> ours;
        for (const auto& transfer : service().transfers()) ours.insert(transfer.id);
        const std::string prefix = "/api/transfers/";
        std::vector<local::LoggedRequest> kept;
        // With no method the whole log is taken and the pattern is not used.
        for (auto& request : method.empty() ? service().requests() : service().requestsMatching(method, pattern)) {
            // The create itself goes to "/api/transfers" without the final slash; it names no
            // transfer, so it is kept unfiltered.
            if (request.path.starts_with(prefix)) {
                const std::string rest = request.path.substr(prefix.size());
                // Compares the first segment after the prefix: "/api/transfers/abc/parts/2" leaves
                // "abc/parts/2" and then "abc". Without a further slash, find gives npos and
                // substr keeps the whole rest.
                if (!ours.contains(rest.substr(0, rest.find('/')))) continue;
            }
            kept.push_back(std::move(request));
        }
        return kept;
    }
    // Even an empty spill folder left behind makes this false.
    bool tempRootIsEmpty() const { return fs::is_empty(tempRoot); }
    // Gives an empty string for no transfer or for several, so a test that made an unexpected
    // second one doesn't quietly check the wrong one.
    std::string onlyTransferId() {
        const auto all = service().transfers();
        return all.size() == 1 ? all.front().id : std::string();
    }

    // Makes the next create answer this text instead of the service's own.
    void answerNextCreateWith(const QJsonObject& answer) {
        service().addFault(FaultRule{"POST", "/api/transfers", 0, 1,
                                     fault::Status{200, QJsonDocument(answer).toJson().toStdString()}});
    }
    // Part size and part count are set separately, so a test can answer with a pair that doesn't
    // fit its plan, such as 1000 and 3 for 2000 bytes. The casts give QJsonValue the exact integer
    // type it has a constructor for, also where int64_t is a long.
    static QJsonObject createAnswer(const QString& id, const QString& owner, int64_t partSize, int64_t partCount) {
        return {{"id", id},       {"code", "123456"},
                {"ownerToken", owner}, {"partSize", static_cast<qint64>(partSize)},
                {"partCount", static_cast<qint64>(partCount)}, {"url", "http://127.0.0.1/d/" + id},
                {"expiresAt", 1.0}};
    }

    APIClient api;
    std::shared_ptr<ProgressCounter> counter = std::make_shared<ProgressCounter>();
    PartUploadOptions partOptions;
    test::FileTree files;
    // Each upload spills below this folder as upload-<id>/part-<n>, which the tests look for by
    // name.
    fs::path tempRoot;
};

// --- The create body -------------------------------------------------------------------

struct CreateBodyCase {
    // Also becomes the end of the test's name, so it must be a plain identifier without spaces.
    const char* name;
    SendOptions options;
    // Expected values of the keys that depend on the options; Undefined = key absent.
    std::map<QString, QJsonValue> expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CreateBodyCase& c, std::ostream* os) { *os << c.name; }

QString repeated(const QString& piece, int times) { return piece.repeated(times); }
const QString kAccented = QStringLiteral("e\u0301");  // one character, two code units

class CreateBodyTest : public UploaderTest, public testing::WithParamInterface<CreateBodyCase> {};

TEST_P(CreateBodyTest, CarriesThePlanAndTheOptions) {
    const CreateBodyCase& c = GetParam();
    // Replaced before uploader() is called, since that call hands the client on.
    api = APIClient(QString::fromStdString(service().addAccount()));
    const SendPlan plan = singleFilePlan(test::randomBytes(300), "notes.txt");

    const UploadResult result = uploader(plan, c.options)->run();

    // Read from the transfer's own record rather than the request log, so requests of other tests
    // can't get in.
    const QJsonObject body = jsonOf(service().transfer(result.created.id.toStdString())->createBody);
    EXPECT_EQ(body.value("name"), QJsonValue("notes.txt"));
    EXPECT_EQ(body.value("size"), QJsonValue(300));
    EXPECT_EQ(body.value("mime"), QJsonValue("text/plain"));
    EXPECT_EQ(body.value("files"), QJsonValue(QJsonArray{QJsonObject{{"name", "notes.txt"}, {"size", 300}}}));
    EXPECT_EQ(body.value("partSize"), QJsonValue(static_cast<qint64>(kWantedPartSize)));
    EXPECT_EQ(body.value("source"), QJsonValue("mac"));
    // Compared with the case's own options, so the NothingSet case also checks that the defaults
    // of SendOptions are sent.
    EXPECT_EQ(body.value("expiresIn"), QJsonValue(static_cast<qint64>(c.options.expiresIn)));
    EXPECT_EQ(body.value("maxDownloads"), QJsonValue(static_cast<qint64>(c.options.maxDownloads)));
    // A case lists just the keys it is about; a key it leaves out is not checked.
    for (const auto& [key, value] : c.expected)
        EXPECT_EQ(body.value(key), value) << key.toStdString() << " in " << QJsonDocument(body).toJson().toStdString();
}

SendOptions optionsWith(std::function<void(SendOptions&)> change) {
    SendOptions options;
    change(options);
    return options;
}

// QJsonObject::value() gives Undefined for a missing key, which differs from null, so a key sent
// as null fails this comparison.
const QJsonValue kAbsent(QJsonValue::Undefined);

INSTANTIATE_TEST_SUITE_P(
    Options, CreateBodyTest,
    testing::Values(
        CreateBodyCase{"NothingSet",
                       {},
                       {{"title", kAbsent}, {"message", kAbsent}, {"password", kAbsent}, {"toSelf", kAbsent},
                        {"device", kAbsent}}},
        CreateBodyCase{"LongTextsAreCutByCharacters",
                       optionsWith([](SendOptions& o) {
                           // 121 characters are 242 code units here. Cutting to 120 characters
                           // keeps 240 units, while a cut at 120 units would leave just 60
                           // characters.
                           o.title = repeated(kAccented, 121);
                           // One past the limit, so exactly one character must go.
                           o.message = repeated(QStringLiteral("m"), 1001);
                           o.password = QStringLiteral("secret");
                           o.maxDownloads = 3;
                           o.expiresIn = 3600;
                       }),
                       {{"title", repeated(kAccented, 120)},
                        {"message", repeated(QStringLiteral("m"), 1000)},
                        {"password", "secret"}}},
        CreateBodyCase{"BlankTitleIsSentAsItIs",
                       optionsWith([](SendOptions& o) { o.title = QStringLiteral("   "); }),
                       {{"title", "   "}, {"message", kAbsent}}},
        CreateBodyCase{"ToOwnDevicesNamesThisComputer",
                       optionsWith([](SendOptions& o) { o.toSelf = true; }),
                       {{"toSelf", true}, {"device", deviceLabel()}}}),
    [](const testing::TestParamInfo<CreateBodyCase>& info) { return std::string(info.param.name); });

TEST_F(UploaderTest, ListsOnlyTheFirst500FilesButSendsTheWholePlan) {
    // One file more than the list may hold, three bytes each to keep the archive small.
    const SendPlan plan = zippedPlan(501, 3);

    const UploadResult result = uploader(plan)->run();

    const QJsonObject body = jsonOf(service().transfer(result.created.id.toStdString())->createBody);
    const QJsonArray listed = body.value("files").toArray();
    // Must stop the test on a mismatch, because the loop below reads 500 entries.
    ASSERT_EQ(listed.size(), 500);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(listed[i].toObject().value("name").toString(), plan.items[static_cast<size_t>(i)].name);
    // The size stays that of the whole archive, with the 501st file that the list leaves out.
    EXPECT_EQ(body.value("size").toInteger(), plan.size);
    EXPECT_EQ(service().storedBytes(result.created.id.toStdString()), archiveOf(plan));
}

// --- Successful uploads ------------------------------------------------------------------

struct PartSizeCase {
    bool zipped;
    int64_t partSize;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PartSizeCase& c, std::ostream* os) { *os << (c.zipped ? "zipped" : "single file") << ", parts of " << c.partSize; }

class UploaderPartSizeTest : public UploaderTest, public testing::WithParamInterface<PartSizeCase> {};

TEST_P(UploaderPartSizeTest, SendsEveryByteInPartsOfTheServicesSize) {
    const PartSizeCase& c = GetParam();
    service().setForcedPartSize(c.partSize);
    // 17000 bytes make exactly 17 parts of 1000, but four parts of 4096 and a last one of 616, so
    // both an even end and a short last part are covered.
    const SendPlan plan = c.zipped ? zippedPlan(7, 2500) : singleFilePlan(test::randomBytes(17000));
    const std::string expected = c.zipped ? archiveOf(plan) : test::readWholeFile(plan.items.front().url);
    auto upload = uploader(plan);

    const UploadResult result = upload->run();

    const std::string id = result.created.id.toStdString();
    EXPECT_EQ(result.created.partSize, c.partSize);
    EXPECT_EQ(result.completed.id, result.created.id);
    EXPECT_EQ(service().transfer(id)->state, local::TransferState::complete);
    EXPECT_EQ(service().storedBytes(id), expected);
    EXPECT_EQ(static_cast<int64_t>(service().transfer(id)->partsReceived.size()), result.created.partCount);
    EXPECT_EQ(counter->total(), plan.size);
    // The phase stays at finishing after success; there is no later one to expect here.
    EXPECT_EQ(upload->phase(), Uploader::Phase::finishing);
    EXPECT_TRUE(tempRootIsEmpty());
    EXPECT_TRUE(aborts().empty());
}

INSTANTIATE_TEST_SUITE_P(Plans, UploaderPartSizeTest,
                         testing::Values(PartSizeCase{false, 1000}, PartSizeCase{false, 4096},
                                         PartSizeCase{true, 1000}, PartSizeCase{true, 4096}),
                         [](const testing::TestParamInfo<PartSizeCase>& info) {
                             return std::string(info.param.zipped ? "Zipped" : "SingleFile") +
                                    std::to_string(info.param.partSize);
                         });

TEST_F(UploaderTest, PartsThatEndOutOfOrderAreCompletedInAscendingOrder) {
    service().setForcedPartSize(1000);
    const SendPlan plan = singleFilePlan(test::randomBytes(2500));
    // 2500 bytes give parts of 1000, 1000 and 500. With 1 and 3 held, part 2 can end first, so a
    // list kept in order of arrival would start with 2.
    service().holdRequests("PUT", "/api/transfers/*/parts/1");
    service().holdRequests("PUT", "/api/transfers/*/parts/3");
    auto upload = uploader(plan);

    // Runs on its own thread because run() can't return while parts are held and this thread has
    // to release them.
    auto running = std::async(std::launch::async, [&] { return upload->run(); });
    ASSERT_TRUE(service().waitForHeld(2, 10s));
    ASSERT_TRUE(service().waitForRequests("PUT", "/api/transfers/*/parts/2", 1, 10s));
    service().releaseRequests();
    // Rethrows here whatever run() threw, so a failed upload fails the test.
    running.get();

    const auto completes = requestsOfThisTest("POST", "/api/transfers/*/complete");
    ASSERT_EQ(completes.size(), 1u);
    const QJsonArray parts = jsonOf(completes.front().body).value("parts").toArray();
    ASSERT_EQ(parts.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(parts[i].toObject().value("partNumber").toInteger(), i + 1);
    EXPECT_EQ(completes.front().header("X-Owner-Token"), service().transfers().front().ownerToken);
}

TEST_F(UploaderTest, KeepsAtMostFourPartsInFlightWithOneProducedAhead) {
    service().setForcedPartSize(1000);
    const SendPlan plan = zippedPlan(8, 1000);
    service().holdRequests("PUT", kPartPaths);
    auto upload = uploader(plan);

    auto running = std::async(std::launch::async, [&] { return upload->run(); });
    // Four held requests fill the slots; nothing frees one until the release.
    ASSERT_TRUE(service().waitForHeld(4, 10s));
    const fs::path spill = tempRoot / ("upload-" + onlyTransferId());
    // No signal tells when the spare part has been written, so its file is polled for up to 1000
    // times 10 ms, ten seconds in all.
    for (int i = 0; i < 1000 && !fs::exists(spill / "part-5"); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(fs::exists(spill / "part-5"));
    // Nothing can announce that a fifth request won't come, so it gets 300 ms to appear. The check
    // for part-6 comes after this wait and profits from it.
    EXPECT_FALSE(service().waitForHeld(5, 300ms));
    EXPECT_FALSE(fs::exists(spill / "part-6"));
    EXPECT_EQ(service().currentPartUploads(), 4);
    EXPECT_EQ(upload->phase(), Uploader::Phase::uploading);
    service().releaseRequests();
    running.get();

    // The peak over the whole run, so it also covers the parts sent after the release.
    EXPECT_EQ(service().maxConcurrentPartUploads(), 4);
    EXPECT_TRUE(tempRootIsEmpty());
}

// --- Failures --------------------------------------------------------------------------

TEST_F(UploaderTest, AFailedCreateSendsNothingElse) {
    service().addFault(FaultRule{"POST", "/api/transfers", 0, 1, fault::Status{500}});
    auto upload = uploader(zippedPlan(2, 100));

    const auto error = failureOf([&] { upload->run(); });

    EXPECT_EQ(errorAs<APIError>(error).status(), 500);
    // The phase shows where the upload stopped. No id was received yet, so there is nothing to
    // abort.
    EXPECT_EQ(upload->phase(), Uploader::Phase::creating);
    EXPECT_TRUE(aborts().empty());
    // The single request is the create, which also shows that a 500 there is not retried.
    EXPECT_EQ(requestsOfThisTest().size(), 1u);
    EXPECT_TRUE(tempRootIsEmpty());
}

// Checks shared by every failure after the create: the abort reached the service with
// the owner token.
void expectAborted(local::LocalService& service, const std::vector<local::LoggedRequest>& aborts,
                   const std::string& id) {
    // Guards front() below. A failed ASSERT leaves just this helper, not the calling test. Callers
    // pass aborts() as the argument, so its wait is over before the transfer's state is read.
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts.front().path, "/api/transfers/" + id + "/abort");
    EXPECT_EQ(aborts.front().header("X-Owner-Token"), service.transfer(id)->ownerToken);
    EXPECT_EQ(service.transfer(id)->state, local::TransferState::aborted);
}

TEST_F(UploaderTest, CancellingWhilePartsUploadAbortsAndRemovesTheSpillFolder) {
    service().setForcedPartSize(1000);
    service().holdRequests("PUT", kPartPaths);
    // Three files of 1000 bytes plus the zip's own records need more than three parts, so there is
    // a fourth request to wait for.
    auto upload = uploader(zippedPlan(3, 1000));
    std::stop_source stop;

    auto running = std::async(std::launch::async, [&] { upload->run(stop.get_token()); });
    ASSERT_TRUE(service().waitForHeld(4, 10s));
    const std::string id = onlyTransferId();
    EXPECT_TRUE(fs::exists(tempRoot / ("upload-" + id)));
    stop.request_stop();
    // get() rethrows the worker's exception on this thread. The parts are released only
    // afterwards, so the cancellation has to end the upload without an answer from the service.
    const auto error = failureOf([&] { running.get(); });
    service().releaseRequests();

    EXPECT_TRUE(isCancellation(error)) << errorText(error).toStdString();
    EXPECT_EQ(upload->phase(), Uploader::Phase::uploading);
    expectAborted(service(), aborts(), id);
    EXPECT_TRUE(tempRootIsEmpty());
}

TEST_F(UploaderTest, CancellingDuringARetryWaitAbortsAndRemovesTheSpillFolder) {
    service().setForcedPartSize(1000);
    service().addFault(FaultRule{"PUT", kPartPaths, 0, -1, fault::Status{503}});
    std::stop_source stop;
    // Stops the upload from inside its first retry wait, so the moment needs no timing. Parts
    // waiting at the same time may call this too; repeated stop requests do nothing.
    partOptions.wait = [&](std::chrono::milliseconds, std::stop_token token) {
        stop.request_stop();
        // An hour is far beyond any test run, so just the stop token can end this wait in time.
        return sleepUnlessStopped(std::chrono::hours(1), token);
    };
    auto upload = uploader(zippedPlan(3, 1000));

    const auto error = failureOf([&] { upload->run(stop.get_token()); });

    EXPECT_TRUE(isCancellation(error)) << errorText(error).toStdString();
    expectAborted(service(), aborts(), onlyTransferId());
    EXPECT_TRUE(tempRootIsEmpty());
}

TEST_F(UploaderTest, APartRefusedWith403EndsTheUploadAndAbortsIt) {
    service().setForcedPartSize(1000);
    service().addFault(FaultRule{"PUT", "/api/transfers/*/parts/2", 0, -1, fault::Status{403}});
    auto upload = uploader(zippedPlan(4, 1000));

    const auto error = failureOf([&] { upload->run(); });

    EXPECT_EQ(errorAs<APIError>(error).status(), 403);
    // The rule would go on refusing, so a single request shows that a 403 is not retried.
    EXPECT_EQ(requestsOfThisTest("PUT", "/api/transfers/*/parts/2").size(), 1u);
    expectAborted(service(), aborts(), onlyTransferId());
    EXPECT_TRUE(tempRootIsEmpty());
}

struct ChangedFileCase {
    const char* name;
    bool zipped;
    std::function<void(const SendPlan&)> change;  // done to the files after planning
    // The full sentence, compared exactly, so a change of wording in the uploader must be made
    // here too.
    const char* message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ChangedFileCase& c, std::ostream* os) { *os << c.name; }

class UploaderChangedFileTest : public UploaderTest, public testing::WithParamInterface<ChangedFileCase> {};

TEST_P(UploaderChangedFileTest, EndsWithTheSentenceAbortsAndCleansUp) {
    const ChangedFileCase& c = GetParam();
    service().setForcedPartSize(1000);
    const SendPlan plan = c.zipped ? zippedPlan(3, 1500) : singleFilePlan(test::randomBytes(2500));
    // Has to come between planning and sending: the plan keeps the old sizes while the disk holds
    // the new state.
    c.change(plan);

    const auto error = failureOf([&] { uploader(plan)->run(); });

    EXPECT_EQ(errorAs<AppError>(error).message().toStdString(), c.message);
    EXPECT_TRUE(requestsOfThisTest("POST", "/api/transfers/*/complete").empty());
    expectAborted(service(), aborts(), onlyTransferId());
    EXPECT_TRUE(tempRootIsEmpty());
}

// The single file shrinks from 2500 to 1500 bytes, so part 1 can still be read whole and the bytes
// run out inside part 2, after the upload has begun.
INSTANTIATE_TEST_SUITE_P(
    Files, UploaderChangedFileTest,
    testing::Values(
        ChangedFileCase{"ZippedFileDeleted", true, [](const SendPlan& plan) { fs::remove(plan.items[2].url); },
                        "Can't read Folder/file-1002.bin: No such file or directory"},
        ChangedFileCase{"ZippedFileShrank", true,
                        [](const SendPlan& plan) { fs::resize_file(plan.items[1].url, 10); },
                        "Folder/file-1001.bin changed while sending (it got smaller)."},
        ChangedFileCase{"SingleFileShrank", false,
                        [](const SendPlan& plan) { fs::resize_file(plan.items[0].url, 1500); },
                        "data.bin changed while sending."}),
    [](const testing::TestParamInfo<ChangedFileCase>& info) { return std::string(info.param.name); });

TEST_F(UploaderTest, AFailedCompleteIsAborted) {
    service().addFault(FaultRule{"POST", "/api/transfers/*/complete", 0, 1, fault::Status{500}});
    auto upload = uploader(zippedPlan(2, 100));

    const auto error = failureOf([&] { upload->run(); });

    EXPECT_EQ(errorAs<APIError>(error).status(), 500);
    // All parts were sent by then, yet the transfer is still aborted rather than left open.
    EXPECT_EQ(upload->phase(), Uploader::Phase::finishing);
    expectAborted(service(), aborts(), onlyTransferId());
    EXPECT_TRUE(tempRootIsEmpty());
}

TEST_F(UploaderTest, BytesShortOfThePlansSizeFailTheSizeCheck) {
    SendPlan plan = zippedPlan(2, 100);
    const int64_t archive = plan.size;
    plan.size += 10;  // the plan promised more than the archive holds
    // The whole archive fits in one part, so the missing ten bytes show up as a wrong total. An
    // archive of 400 bytes would give "400 of 410 bytes".
    service().setForcedPartSize(archive);

    const auto error = failureOf([&] { uploader(plan)->run(); });

    EXPECT_EQ(errorAs<AppError>(error).message(),
              QStringLiteral("Upload size mismatch (%1 of %2 bytes). Try again.").arg(archive).arg(archive + 10));
    EXPECT_TRUE(requestsOfThisTest("POST", "/api/transfers/*/complete").empty());
    expectAborted(service(), aborts(), onlyTransferId());
}

TEST_F(UploaderTest, FewerPartsThanTheServiceExpectsFailThePartCheck) {
    const SendPlan plan = singleFilePlan(test::randomBytes(2000));
    CreateTransferBody body = makeCreateBody(plan, {}, 1000);
    // Creates a real transfer directly, so the id and owner token in the altered answer are ones
    // the service accepts for parts and abort. It must come before the altered answer is set up,
    // or this call would use that up.
    const auto real = api.postJSON<CreatedTransfer>("/api/transfers", body.toJson());
    // 2000 bytes in parts of 1000 are two parts, while the answer claims three. The byte total is
    // right, so the part count is what fails.
    answerNextCreateWith(createAnswer(real.id, real.ownerToken, 1000, 3));

    const auto error = failureOf([&] { uploader(plan)->run(); });

    EXPECT_EQ(errorAs<AppError>(error).message(), QStringLiteral("Upload incomplete (2 of 3 parts). Try again."));
    const auto puts = requestsOfThisTest("PUT", kPartPaths);
    ASSERT_EQ(puts.size(), 2u);
    // Both parts were accepted, so the failure comes from the count and not from a refused part.
    for (const auto& put : puts) EXPECT_EQ(put.status, 200);
    expectAborted(service(), aborts(), real.id.toStdString());
}

TEST_F(UploaderTest, AnUnusableTransferIdIsAbortedBeforeAnyPathIsMadeOfIt) {
    // Joined to the temp folder as it stands, this id would lead out of it to "escape" beside it,
    // which the last check looks for.
    answerNextCreateWith(createAnswer(QStringLiteral("../escape"), QStringLiteral("owner"), 1000, 1));
    auto upload = uploader(zippedPlan(2, 100));

    const auto error = failureOf([&] { upload->run(); });

    EXPECT_EQ(errorAs<AppError>(error).message(), QStringLiteral("The service sent an unusable transfer id."));
    // The id travels as one encoded segment, so the abort still names it alone.
    waitForBackgroundTasks();
    // Reads the log directly, because requestsOfThisTest() would drop an id the service never
    // registered. The raw target is compared, as it keeps the encoded slash.
    std::vector<std::string> posts;
    for (const auto& request : service().requests())
        if (request.method == "POST") posts.push_back(request.target);
    EXPECT_EQ(posts, (std::vector<std::string>{"/api/transfers", "/api/transfers/..%2Fescape/abort"}));
    // PUTs left over from earlier tests may be in the shared log, so the check is that none names
    // this id, not that there are none.
    for (const auto& put : service().requestsMatching("PUT", "/api/transfers/**"))
        EXPECT_EQ(put.target.find("escape"), std::string::npos) << put.target;
    EXPECT_TRUE(tempRootIsEmpty());
    EXPECT_FALSE(fs::exists(files.path("escape")));
}

TEST_F(UploaderTest, APartSizeBelowOneFailsTheUploadAndAbortsIt) {
    const SendPlan plan = zippedPlan(2, 100);
    const auto real = api.postJSON<CreatedTransfer>("/api/transfers", makeCreateBody(plan, {}, 1000).toJson());
    // A real transfer again, so the abort can be checked on it, but with a part size of 0.
    answerNextCreateWith(createAnswer(real.id, real.ownerToken, 0, 1));

    const auto error = failureOf([&] { uploader(plan)->run(); });

    // Called for its type check alone; the wording is left open.
    errorAs<AppError>(error);
    // The size is refused before any part goes out.
    EXPECT_TRUE(requestsOfThisTest("PUT", "/api/transfers/**").empty());
    expectAborted(service(), aborts(), real.id.toStdString());
    EXPECT_TRUE(tempRootIsEmpty());
}

}  // namespace
}  // namespace fw

/*
 * Puts faults and gates on a running local service and checks what a real HTTP client then sees,
 * next to what the service's own log and counters report. The tests share the service and client
 * of the WireTest fixture. A fault is given as method, path pattern, number of matching requests
 * to let through first, number to affect, and the effect, so the order in which a test sends its
 * requests decides which of them are hit. Gates work differently: requests wait in the service
 * until the test releases them.
 */
#include "wire.h"

#include <future>

namespace fw::local::test {
namespace {

class FaultTest : public WireTest {};

TEST_F(FaultTest, StatusFaultSkipsAndCountsMatchingRequests) {
    // One matching request is let through and the next two are hit, so four requests give 200,
    // 503, 503, 200.
    service.addFault({"GET", "/api/*", 1, 2, fault::Status{503}});
    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i) statuses.push_back(client.Get("/api/me")->status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 503, 503, 200}));
    EXPECT_EQ(client.Get("/api/me/x/y")->status, 404) << "\"*\" stays within one segment";
}

TEST_F(FaultTest, CutBodyEndsTheDownloadShortOnTheWire) {
    const auto seeded = service.seedTransfer(seed(std::string(100000, 'z')));
    // The count of 1 uses the fault up on the first download; the second one then shows that the
    // stored bytes themselves were not harmed.
    service.addFault({"", "/dl/*", 0, 1, fault::CutBodyAfter{1000}});
    auto cut = client.Get(("/dl/" + seeded.id).c_str());
    // A body cut short can reach the caller as an empty result or as a response with too few
    // bytes. Both are accepted; only a complete 200 answer would be wrong.
    EXPECT_FALSE(cut && cut->status == 200 && cut->body.size() == 100000);
    auto whole = client.Get(("/dl/" + seeded.id).c_str());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->body.size(), 100000u);
}

TEST_F(FaultTest, DropConnectionGivesNoAnswerAndChangesNothing) {
    service.addFault({"POST", "/api/transfers", 0, 1, fault::DropConnection{}});
    auto r = postJSON("/api/transfers", text(validCreateBody(4, 4)));
    // The result is empty when no answer came, so r has no status to look at here.
    EXPECT_FALSE(r);
    EXPECT_TRUE(service.transfers().empty());
    // The client can see the close before the server has noted it.
    ASSERT_TRUE(service.waitForRequests("POST", "/api/transfers", 1, std::chrono::seconds(5)));
    const auto logged = service.requestsMatching("POST", "/api/transfers");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].dropped);
}

TEST_F(FaultTest, DropAfterHeadersFailsEvenOnAReusedConnection) {
    // With keep-alive on, the connection opened for /api/me is used again for the code lookup, so
    // the drop hits a connection that has already worked once.
    client.set_keep_alive(true);
    service.addFault({"GET", "/api/code/*", 0, 1, fault::DropConnection{true}});
    ASSERT_TRUE(client.Get("/api/me"));
    EXPECT_FALSE(client.Get("/api/code/123456"));
    // One logged request shows that the lookup was not quietly sent again after the drop.
    EXPECT_EQ(service.requestsMatching("GET", "/api/code/*").size(), 1u);
}

TEST_F(FaultTest, RangeFaultsMisanswerResumes) {
    const auto seeded = service.seedTransfer(seed("abcdefghij"));
    const auto path = "/dl/" + seeded.id;
    // The two faults take turns by their skip counts: the first hits request one, the second lets
    // that one pass and hits request two.
    service.addFault({"", "/dl/*", 0, 1, fault::IgnoreRange{}});
    service.addFault({"", "/dl/*", 1, 1, fault::WrongContentRange{2}});
    auto ignored = client.Get(path.c_str(), {{"Range", "bytes=4-"}});
    EXPECT_EQ(ignored->status, 200);
    EXPECT_EQ(ignored->body, "abcdefghij");
    auto wrong = client.Get(path.c_str(), {{"Range", "bytes=4-"}});
    EXPECT_EQ(wrong->status, 206);
    // A right answer to "bytes=4-" on ten bytes would say 4-9/10. The fault's 2 moves the stated
    // start to 6, while the body still begins at offset 4.
    EXPECT_EQ(wrong->get_header_value("Content-Range"), "bytes 6-9/10");
    EXPECT_EQ(wrong->body, "efghij");
}

TEST_F(FaultTest, GateHoldsPartUploadsUntilReleased) {
    const auto t = create(12, 4);
    service.holdRequests("PUT", "/api/transfers/*/parts/*");
    std::vector<std::future<int>> uploads;
    for (int n = 1; n <= 3; ++n)
        uploads.push_back(std::async(std::launch::async, [&, n] {
            // Each thread needs its own client, since a single httplib client sends its requests
            // one after another and the three uploads could never wait at the gate together.
            httplib::Client own(service.baseURL());
            auto r = own.Put(("/api/transfers/" + t.id + "/parts/" + std::to_string(n)).c_str(),
                             {{"X-Owner-Token", t.ownerToken}}, std::string(4, 'p'),
                             "application/octet-stream");
            return r ? r->status : 0;
        }));
    ASSERT_TRUE(service.waitForHeld(3, std::chrono::seconds(10)));
    EXPECT_EQ(service.currentPartUploads(), 3);
    EXPECT_TRUE(service.waitForRequests("PUT", "/api/transfers/*/parts/*", 3, std::chrono::seconds(1)));
    // The release must come before the futures are read: get() would block on an upload that is
    // still held.
    service.releaseRequests();
    for (auto &upload : uploads) EXPECT_EQ(upload.get(), 200);
    // The maximum keeps the peak of 3 after the current count has fallen back to 0.
    EXPECT_EQ(service.maxConcurrentPartUploads(), 3);
    EXPECT_EQ(service.currentPartUploads(), 0);
}

TEST_F(FaultTest, LogKeepsTheRawTargetAndTheDecodedPath) {
    client.Get("/api/code/12%203?x=%2F", {{"X-Probe", "1"}});
    const auto logged = service.requests();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].target, "/api/code/12%203?x=%2F");
    // The path is percent-decoded and has no query, while the target keeps "%20" and "?x=%2F" as
    // they were sent.
    EXPECT_EQ(logged[0].path, "/api/code/12 3");
    // Sent as X-Probe and looked up as x-probe: header names are matched without regard to case.
    EXPECT_EQ(logged[0].header("x-probe"), "1");
    EXPECT_EQ(logged[0].status, 404);
}

}  // namespace
}  // namespace fw::local::test

/*
 * Drives perform() over real sockets and checks how requests end: with an answer, a cancellation,
 * a timeout, a lost connection or an error thrown by the caller's own hooks. The fixture's local
 * service can hold requests, inject faults and log what reached it, so tests check both what the
 * caller sees and what was sent. A fault or hold has to be set before the request it is meant for.
 * A small raw socket server covers replies that are not HTTP, which need no fixture.
 */
#include "service/api_client.h"
#include "service/errors.h"
#include "service/transport.h"
#include "support/service_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

namespace fw {
namespace {

using namespace std::chrono_literals;
using local::FaultRule;
namespace fault = local::fault;

class TransportTest : public test::ServiceTest {
protected:
    static local::SeedSpec seed(std::string bytes) {
        local::SeedSpec seedSpec;
        seedSpec.bytes = std::move(bytes);
        return seedSpec;
    }
    HttpRequest request(const std::string& path, const std::string& method = "GET") {
        return APIClient().makeRequest(path, method);
    }
    // Runs a request that is expected to fail and returns the reason. Only TransportError is
    // caught, so another exception type escapes and fails the test. If the request succeeds, a
    // failure is recorded with ADD_FAILURE, since FAIL cannot be used in a function that returns a
    // value.
    TransportError::Kind failureKind(const HttpRequest& r, std::stop_token stop = {}, const TransferHooks& hooks = {}) {
        try {
            perform(r, stop, hooks);
        } catch (const TransportError& e) {
            return e.kind();
        }
        ADD_FAILURE() << "the request did not fail";
        return TransportError::Kind::other;
    }
};

TEST_F(TransportTest, CancellingARequestInFlightEndsItAtOnceAsCancellation) {
    service().holdRequests("GET", "/api/me");
    std::stop_source stop;
    // perform() blocks until the request ends, so it runs on another thread while this one
    // requests the stop.
    auto pending = std::async(std::launch::async, [&] { return failureKind(request("/api/me"), stop.get_token()); });
    // Waits until the service has the request. Stopping earlier could test a request that was
    // never sent.
    ASSERT_TRUE(service().waitForHeld(1, 5s));
    stop.request_stop();
    // The service is still holding its answer here, so only the stop can have ended the request.
    // Releasing first would blur that.
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(pending.get(), TransportError::Kind::cancelled);
    service().releaseRequests();
}

TEST_F(TransportTest, AStopRequestedBeforeStartSendsNothing) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(failureKind(request("/api/me"), stop.get_token()), TransportError::Kind::cancelled);
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(TransportTest, AnIdleAnswerTimesOutAfterTheRequestsTimeOut) {
    service().addFault(FaultRule{"GET", "/api/me", 0, 1, fault::Delay{3000ms}});
    HttpRequest r = request("/api/me");
    // Shorter than the 3 s delay of the answer, so the wait without data runs out first.
    r.timeout = 1s;
    EXPECT_EQ(failureKind(r), TransportError::Kind::timedOut);
}

TEST_F(TransportTest, TheWholeExchangeLimitIsSeparateFromTheIdleOne) {
    service().addFault(FaultRule{"GET", "/api/me", 0, 1, fault::Delay{2500ms}});
    HttpRequest r = request("/api/me");
    // The answer comes after 2.5 s, well within this idle limit, so only the 1 s limit on the
    // whole exchange can cause the timeout.
    r.timeout = 10s;
    r.wholeTimeout = 1s;
    EXPECT_EQ(failureKind(r), TransportError::Kind::timedOut);
}

TEST_F(TransportTest, ADroppedConnectionIsALostConnection) {
    service().addFault(FaultRule{"GET", "/api/me", 0, 1, fault::DropConnection{}});
    EXPECT_EQ(failureKind(request("/api/me")), TransportError::Kind::connectionLost);
}

TEST_F(TransportTest, NobodyListeningIsCannotConnect) {
    HttpRequest r = request("/api/me");
    // Relies on nothing listening on port 1 of the loopback address, so the connection is refused.
    r.url = "http://127.0.0.1:1/api/me";
    EXPECT_EQ(failureKind(r), TransportError::Kind::cannotConnect);
}

TEST_F(TransportTest, AHeaderWithALineBreakIsRefusedBeforeSending) {
    HttpRequest r = request("/api/me");
    // Sent as it is, the line break would end this header and start a second one. The empty
    // request log below shows that the refusal comes before anything goes out.
    r.headers.set("X-Owner-Token", "abc\r\nX-Evil: 1");
    EXPECT_EQ(failureKind(r), TransportError::Kind::badURL);
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(TransportTest, AnEmptyPostSendsNoBodyAndNoContentType) {
    perform(APIClient().makeJSONPost("/api/cli/logout", std::nullopt));
    const auto logged = service().requests().back();
    EXPECT_EQ(logged.method, "POST");
    EXPECT_EQ(logged.bodySize, 0);
    EXPECT_FALSE(logged.hasHeader("Content-Type"));
    EXPECT_FALSE(logged.hasHeader("Expect"));
}

TEST_F(TransportTest, ResponseHeaderValuesLoseTheWhiteSpaceAroundThem) {
    // The space and tab after the type are part of the header as sent, and the caller must get the
    // value without them.
    service().addFault(FaultRule{"GET", "/api/me", 0, 1, fault::Status{200, "{}", "application/json \t"}});
    EXPECT_EQ(perform(request("/api/me")).headers.get("Content-Type"), "application/json");
}

TEST_F(TransportTest, StreamsAnAnswerToHooksInOrder) {
    const auto seeded = service().seedTransfer(seed(std::string(300000, 'q')));
    std::string received;
    int announced = 0;
    TransferHooks hooks;
    hooks.ownConnection = true;
    hooks.onResponse = [&](int status, const HttpHeaders& headers) {
        ++announced;
        EXPECT_EQ(status, 200);
        EXPECT_EQ(headers.get("content-length"), "300000");
        // The status and headers have to arrive before the first piece of the body, so nothing may
        // have been received yet.
        EXPECT_TRUE(received.empty());
    };
    hooks.onBodyChunk = [&](const char* data, size_t size) { received.append(data, size); };
    const HttpResponse response = perform(request("/dl/" + seeded.id), {}, hooks);
    EXPECT_EQ(response.status, 200);
    // With a chunk hook set, the body goes to the hook and is not kept in the response as well.
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(received, std::string(300000, 'q'));
}

TEST_F(TransportTest, AnErrorThrownByABodyHookWinsOverTheAbort) {
    const auto seeded = service().seedTransfer(seed("0123456789"));
    TransferHooks hooks;
    // Throwing from the hook breaks off the transfer. perform() must pass on this very error and
    // not report the broken transfer in its place.
    hooks.onBodyChunk = [](const char*, size_t) { throw AppError("disk full"); };
    try {
        perform(request("/dl/" + seeded.id), {}, hooks);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "disk full");
    }
}

TEST_F(TransportTest, UploadsAPulledBodyWithProgressAndItsReadErrorWins) {
    service().addFault(FaultRule{"PUT", "/api/transfers/x/parts/1", 0, 1, fault::Status{200, "{}", "application/json"}});
    const std::string payload(1 << 20, 'z');
    size_t offset = 0;
    int64_t lastProgress = 0;
    TransferHooks hooks;
    // The body is pulled piece by piece: the reader fills at most capacity bytes and returns how
    // many it wrote, which becomes 0 once offset reaches the end. The second function goes back to
    // the start and reports success.
    hooks.upload = BodySource{static_cast<int64_t>(payload.size()),
                              [&](char* buffer, size_t capacity) {
                                  const size_t n = std::min(capacity, payload.size() - offset);
                                  std::memcpy(buffer, payload.data() + offset, n);
                                  offset += n;
                                  return n;
                              },
                              [&] {
                                  offset = 0;
                                  return true;
                              }};
    hooks.onUploadProgress = [&](int64_t sent) {
        // Progress may repeat a value but must not go back.
        EXPECT_GE(sent, lastProgress);
        lastProgress = sent;
    };
    EXPECT_EQ(perform(request("/api/transfers/x/parts/1", "PUT"), {}, hooks).status, 200);
    EXPECT_EQ(lastProgress, static_cast<int64_t>(payload.size()));
    EXPECT_EQ(service().requests().back().bodySize, static_cast<int64_t>(payload.size()));
    EXPECT_FALSE(service().requests().back().hasHeader("Expect"));

    // Only the reader is replaced. It throws on its first call, so the offset left at the end by
    // the first upload does not matter.
    hooks.upload->read = [](char*, size_t) -> size_t { throw AppError("file.txt changed while sending."); };
    EXPECT_THROW(perform(request("/api/transfers/x/parts/1", "PUT"), {}, hooks), AppError);
}

TEST_F(TransportTest, NoMoreThanEightRequestsToOneHostAtATime) {
    service().holdRequests("GET", "/api/me");
    std::vector<std::future<void>> pending;
    for (int i = 0; i < 10; ++i)
        pending.push_back(std::async(std::launch::async, [&] { perform(request("/api/me")); }));
    ASSERT_TRUE(service().waitForHeld(8, 5s));
    // Eight requests are already held, and the pause gives the other two time to arrive if the
    // limit did not hold them back.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(service().heldCount(), 8);
    service().releaseRequests();
    // get() rethrows what a request threw, so a failed one fails the test. All ten must finish
    // once the first eight are released.
    for (auto& p : pending) p.get();
    EXPECT_EQ(service().requestsMatching("GET", "/api/me").size(), 10u);
}

// Threads that each keep connections of their own, while the service drops some
// connections at random points: no request may crash, hang or get another's answer.
TEST_F(TransportTest, ManyThreadsWithConnectionsDroppedUnderThem) {
    for (int skip : {3, 10, 17, 31, 44, 58, 71, 90, 113, 150})
        service().addFault(FaultRule{"GET", "/api/me", skip, 1, fault::DropConnection{true}});
    service().addFault(FaultRule{"GET", "/api/transfers/*", 5, 3, fault::CutBodyAfter{3}});
    constexpr int kThreads = 12;
    constexpr int kRequestsEach = 25;
    std::atomic<int> answered{0};
    std::atomic<int> lost{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, because the loop changes it while the threads are running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequestsEach; ++i) {
                // Adding t shifts the pattern from thread to thread, so both paths are requested
                // at the same time. One request in three goes to the missing transfer.
                const bool account = (i + t) % 3 != 0;
                HttpRequest r = request(account ? "/api/me" : "/api/transfers/nothing-here");
                r.timeout = 10s;
                TransferHooks hooks;
                // True for i = 0, 7, 14 and 21, so each thread mixes 4 requests on a connection of
                // their own with 21 others.
                hooks.ownConnection = i % 7 == 0;
                try {
                    const HttpResponse response = perform(r, {}, hooks);
                    // The two paths have different statuses, so an answer delivered to the wrong
                    // request shows up here.
                    EXPECT_EQ(response.status, account ? 200 : 404);
                    ++answered;
                } catch (const TransportError& e) {
                    EXPECT_EQ(e.kind(), TransportError::Kind::connectionLost);
                    ++lost;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // 12 threads of 25 requests make 300, and each must end in exactly one of the two counts. The
    // next check wants more than 150 answered, so that losing nearly everything cannot pass.
    EXPECT_EQ(answered + lost, kThreads * kRequestsEach);
    EXPECT_GT(answered.load(), kThreads * kRequestsEach / 2);
}

// A server that answers every connection with one line of text that is not HTTP, then closes.
class GarbageServer {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads it back.
    // Listening starts before the thread does, so a client can connect to url() as soon as the
    // constructor returns. The thread takes one connection and then ends.
    explicit GarbageServer(std::string reply) : reply_(std::move(reply)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            const int client = ::accept(listener_, nullptr, nullptr);
            // Without a client there is nothing to answer, and the thread just ends.
            if (client < 0) return;
            char buffer[4096];
            (void)::recv(client, buffer, sizeof buffer, 0);
            (void)::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            ::close(client);
        });
    }
    ~GarbageServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Destroying a std::thread that has not been joined would end the whole process.
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/me"; }

private:
    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(TransportReplies, AnAnswerThatIsNotHTTPIsStatusZero) {
    for (const char* reply : {"hello there\r\n", "SSH-2.0-OpenSSH_9.2\r\n"}) {
        GarbageServer server(reply);
        HttpRequest r;
        r.url = server.url();
        r.timeout = 5s;
        try {
            perform(r);
            ADD_FAILURE() << "a reply that is not HTTP was taken as an answer: " << reply;
        } catch (const APIError& e) {
            // Bytes did come back, so this is reported as an APIError with status 0 and not as a
            // TransportError.
            EXPECT_EQ(e.status(), 0);
            EXPECT_EQ(errorText(std::make_exception_ptr(e)), "Request failed (HTTP 0).");
        }
    }
}

TEST_F(TransportTest, AStopThatArrivesWithTheLastByteLeavesTheAnswerStanding) {
    std::stop_source stop;
    TransferHooks hooks;
    QByteArray received;
    hooks.onBodyChunk = [&](const char* data, size_t size) {
        received.append(data, static_cast<qsizetype>(size));
        // The stop is requested from inside the hook, when the body has already arrived but
        // perform() has not returned. The finished answer must win over the late cancellation.
        stop.request_stop();
    };
    const HttpResponse response = perform(request("/api/me"), stop.get_token(), hooks);
    EXPECT_EQ(response.status, 200);
    EXPECT_FALSE(received.isEmpty());
}

}  // namespace
}  // namespace fw

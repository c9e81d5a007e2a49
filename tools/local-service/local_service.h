#pragma once
// The local test service: a real HTTP/1.1 server on 127.0.0.1 that speaks the
// service's protocol (accounts, device sign-in, uploads in parts, downloads
// with ranges, the update manifest), with faults that act on the real wire.
//
// Tests make one `fw::local::LocalService`, point the client at `baseURL()`,
// and steer or inspect it through the methods below. Every method is
// thread-safe; the server answers on its own thread pool.
//
// Error answers carry {"error": code, "message": text}. How it answers:
// - A bearer token that is unknown or revoked: 401 "unauthorized" on every
//   route. Routes of an account without one: 401.
// - Request bodies are read strictly: only the record's keys, no nulls, exact
//   types (2.5 is no integer); otherwise 400 "bad_request". JSON bodies need
//   "Content-Type: application/json", parts "application/octet-stream"
//   (else 415); extend, abort, delete and logout take no body, extend also no
//   Content-Type (else 400).
// - Create: size above the account's maxBytes 413 "too_large" with "limit";
//   expiresIn not among its expiries 400 "bad_expiry"; "toSelf" only as true
//   and only signed in (401); partCount = ceil(size / partSize), so an empty
//   transfer has 0 parts and completes with "parts": [].
// - Parts: unknown transfer 404; missing or wrong X-Owner-Token 403; not
//   pending 409; number outside 1..partCount 400 "bad_part"; wrong length 400
//   "bad_length". A repeated part replaces the earlier one and gets a new tag.
// - Complete: every part exactly once, ascending, with its latest tag, else
//   400 ("bad_parts", "etag_mismatch", "size_mismatch"); twice 409. Abort of a
//   complete transfer 409. isZip is reported only for seeded transfers.
// - Lookups, descriptions, unlock and downloads of a transfer that is not
//   complete (or deleted, aborted): 404; expired: 410 "expired". Unlock: wrong
//   password 403 "wrong_password". The download token always contains "+",
//   "&", "=" and "/"; "?t=" is read with "%XX" decoding and "+" as a space.
//   Download without it 401 "password_required", with a wrong one 403.
// - Downloads: only requests from byte 0 count; with maxDownloads reached
//   410 "limit_reached"; "Range: bytes=N-" gives 206 and "bytes N-(size-1)/size",
//   N >= size gives 416 with "bytes */size".
// - Extend (owner token or the owner's bearer): adds the transfer's lifetime
//   once; again 409 "already_extended"; neither token 403. Delete likewise,
//   unknown 404.
// - Sign-in poll: 400 "authorization_pending" while waiting, 400 "slow_down"
//   when scripted, 403 "access_denied" when denied, 410 "expired_token" when
//   expired, 400 "invalid_grant" for an unknown or already used device code;
//   on approval 200 with token, user, plans and limits, once.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fw::local {

struct Options {
    // Where transfer bytes are kept. Empty: a private temporary folder that
    // is removed when the service stops.
    std::filesystem::path storageDir;
    // 0: a port chosen by the system.
    uint16_t port = 0;
    // When set, the create answer uses this part size whatever the client asks.
    std::optional<int64_t> forcedPartSize;
    // Count part bodies without storing them (upload benchmarks). Completed
    // transfers then have no bytes to download (404 "not_stored").
    bool discardPartBodies = false;
    // When set, the first PUT of every part (per transfer and part number)
    // answers this status with an error body; later attempts go through.
    std::optional<int> failPartFirstAttempt;
    // Size of the server's thread pool; held requests each occupy a thread.
    int threads = 32;
};

// Limits as the account answer reports them.
struct Limits {
    int64_t maxBytes = 524288000;
    std::vector<int64_t> expiries = {3600, 86400, 259200};
};

struct AccountSpec {
    std::string userId = "user-1";
    std::optional<std::string> email = std::string("user@example.com");
    std::optional<std::string> name = std::string("Test User");
    std::optional<std::string> picture;
    std::map<std::string, std::string> plans = {{"transfer", "pro"}};
    Limits limits{2147483648, {3600, 86400, 259200, 604800}};
};

// Faults. A rule matches requests by method ("" = any) and by a glob on the
// percent-decoded path: "*" matches any run of characters except "/", "**"
// matches anything. The first `skip` matching requests pass untouched, the
// next `count` (-1 = all) get the action. Rules are consulted in the order
// they were added; Delay rules all apply, then the first other action wins.
namespace fault {
// Answer this status and body instead of handling the request (the
// request changes no state). An empty body sends an empty answer.
struct Status {
    int status = 500;
    std::string body = R"({"error":"injected","message":"Injected failure."})";
    std::string contentType = "application/json";
};
// Wait, then handle the request normally.
struct Delay {
    std::chrono::milliseconds duration{0};
};
// Handle the request normally, send the status line, the headers (with the
// full Content-Length) and only the first `bytes` bytes of the body, then
// close the connection.
struct CutBodyAfter {
    int64_t bytes = 0;
};
// Close the connection without any answer (after the request body was read);
// the request changes no state. Note: libcurl silently repeats a request once
// on a fresh connection when a reused connection dies before any byte of the
// answer arrived, so a single plain drop may go unnoticed by the client; set
// `afterHeaders` to send a status line and headers that promise a body
// first (then close without it), which the client always sees as a transport
// failure. Without the handler running, unlike CutBodyAfter{0}.
struct DropConnection {
    bool afterHeaders = false;
};
// Downloads only: a 206 answer names a first byte shifted by `offsetDelta`
// in its Content-Range header; the body is the one really asked for.
struct WrongContentRange {
    int64_t offsetDelta = 1;
};
// Downloads only: answer 200 with the whole file even when Range was sent.
struct IgnoreRange {};
}  // namespace fault

using FaultAction = std::variant<fault::Status, fault::Delay, fault::CutBodyAfter,
                                 fault::DropConnection, fault::WrongContentRange,
                                 fault::IgnoreRange>;

struct FaultRule {
    std::string method;       // "GET", "PUT", ... or "" for any
    std::string pathPattern;  // e.g. "/api/transfers/*/parts/*"
    int skip = 0;
    int count = 1;  // -1: every matching request after the skipped ones
    FaultAction action;
};

// One request as it reached the server.
struct LoggedRequest {
    uint64_t sequence = 0;  // increasing over the service's life
    std::string method;
    std::string target;  // raw request target, undecoded, with its query
    std::string path;    // percent-decoded path, without the query
    std::vector<std::pair<std::string, std::string>> headers;
    int64_t bodySize = 0;
    std::string body;  // the whole body when it is below 64 KiB, else empty
    int status = 0;    // the answer's status; 0 while pending or when dropped
    bool dropped = false;  // the connection was closed on purpose
    bool held = false;     // waiting at a gate right now

    // Case-insensitive header lookup; the first value of that name.
    std::optional<std::string> header(std::string_view name) const;
    bool hasHeader(std::string_view name) const { return header(name).has_value(); }
};

enum class TransferState { pending, complete, aborted, deleted };
enum class LoginState { pending, approved, claimed, denied, expired };

struct SeedFile {
    std::string name;
    int64_t size = 0;
};

// A transfer put straight into the store, complete and downloadable.
struct SeedSpec {
    std::string name = "seed.bin";
    std::string bytes;
    std::optional<std::string> password;
    int64_t maxDownloads = 0;  // 0: no limit
    std::optional<std::string> mime;
    std::optional<bool> isZip;
    std::vector<SeedFile> files;  // empty: one entry (name, size of bytes)
    std::optional<std::string> title;
    std::optional<std::string> message;
    // Token of the owning account (its transfers list, its inbox); none: anonymous.
    std::optional<std::string> ownerBearer;
    bool toSelf = false;
    std::optional<std::string> device;
    int64_t expiresIn = 86400;
};

struct SeededTransfer {
    std::string id;
    std::string code;
    std::string ownerToken;
};

// A snapshot of one transfer's server-side state.
struct TransferView {
    std::string id;
    std::string code;
    std::string ownerToken;
    std::optional<std::string> ownerUserId;
    std::string name;
    int64_t size = 0;
    int64_t partSize = 0;
    int64_t partCount = 0;
    TransferState state = TransferState::pending;
    bool extended = false;
    bool expired = false;
    int64_t bytesReceived = 0;      // sum of the lengths of the parts now held
    std::vector<int> partsReceived; // part numbers held, ascending
    int64_t downloads = 0;
    int64_t maxDownloads = 0;
    std::optional<std::string> password;
    bool toSelf = false;
    std::optional<std::string> device;
    double createdAt = 0;  // ms since 1970
    double expiresAt = 0;
    std::string createBody;  // raw JSON of the create request; empty when seeded
};

struct LoginView {
    std::string deviceCode;
    std::string userCode;
    std::string clientName;  // "name" of the start request
    LoginState state = LoginState::pending;
    int polls = 0;
};

class LocalService {
public:
    // Starts listening before the constructor returns; throws std::runtime_error
    // when it cannot bind.
    explicit LocalService(Options options = {});
    // Releases held requests and stops the server.
    ~LocalService();
    LocalService(const LocalService &) = delete;
    LocalService &operator=(const LocalService &) = delete;

    // "http://127.0.0.1:PORT", no trailing slash.
    std::string baseURL() const;
    uint16_t port() const;

    // --- Accounts ---------------------------------------------------------
    // Makes (or replaces, same userId) an account and returns a new bearer token.
    std::string addAccount(const AccountSpec &seedSpec = {});
    // Another bearer token for an existing account (throws on unknown userId).
    std::string addToken(const std::string &userId);
    // A revoked or unknown bearer token gets 401 on every route.
    void revokeToken(const std::string &token);
    bool tokenValid(const std::string &token) const;
    // Limits of the anonymous GET /api/me answer and of anonymous creates.
    void setAnonymousLimits(Limits limits);

    // --- Device-code sign-in ----------------------------------------------
    // Approves the login whose user code is given, for the account that
    // `accountToken` belongs to; returns the new token the poll will hand out
    // (nullopt when the code or the account is unknown).
    std::optional<std::string> approveLogin(const std::string &userCode,
                                            const std::string &accountToken);
    bool denyLogin(const std::string &userCode);
    bool expireLogin(const std::string &userCode);
    // The next n polls (of any login) answer {"error":"slow_down"}.
    void scriptSlowDown(int n);
    // "interval" and "expiresIn" of start answers; nullopt leaves the key out.
    // Defaults: interval 1, expiresIn 600.
    void setLoginTiming(std::optional<double> interval, std::optional<double> expiresIn);
    // Every new login is approved at once for this account token (nullopt: off).
    void setAutoApprove(std::optional<std::string> accountToken);
    // The approval page (GET /device?code=USER-CODE shows the code with Approve and
    // Deny; POST /device with the form fields "code" and "decision" = "approve" or
    // "deny" decides) approves for the account of this token; nullopt: the first
    // account, made with the default spec when there is none.
    void setBrowserAccount(std::optional<std::string> accountToken);
    std::vector<LoginView> logins() const;  // in start order

    // --- Faults -----------------------------------------------------------
    void addFault(FaultRule rule);
    void clearFaults();

    // --- Gate -------------------------------------------------------------
    // Matching requests (logged first) wait until released. Several gates may
    // be set. For part uploads the body has been read when the request waits.
    void holdRequests(const std::string &method, const std::string &pathPattern);
    // Releases every waiting request and removes every gate.
    void releaseRequests();
    int heldCount() const;
    // True once at least n requests wait at a gate; false after the timeout.
    bool waitForHeld(int n, std::chrono::milliseconds timeout) const;

    // --- Request log --------------------------------------------------------
    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requestsMatching(const std::string &method,
                                                const std::string &pathPattern) const;
    // True once at least n matching requests were answered, dropped or are
    // waiting at a gate; false after the timeout.
    bool waitForRequests(const std::string &method, const std::string &pathPattern, int n,
                         std::chrono::milliseconds timeout) const;
    void clearLog();

    // --- Part upload concurrency ------------------------------------------------
    // Part PUTs being handled at once (from their headers to their answer).
    int currentPartUploads() const;
    int maxConcurrentPartUploads() const;  // the highest value seen since start/reset

    // --- Transfers --------------------------------------------------------
    SeededTransfer seedTransfer(const SeedSpec &seedSpec);
    std::optional<TransferView> transfer(const std::string &id) const;
    std::vector<TransferView> transfers() const;  // in creation order
    // The bytes of a completed transfer (nullopt when unknown, not complete or discarded).
    std::optional<std::string> storedBytes(const std::string &id) const;
    // Makes a transfer expired: its lookups and downloads answer 410.
    void expireTransfer(const std::string &id);
    int abortCount() const;  // transfers dropped by an abort request

    // --- Settings -----------------------------------------------------------
    void setForcedPartSize(std::optional<int64_t> partSize);
    void setFailPartFirstAttempt(std::optional<int> status);
    // Delete answers 204 with an empty body instead of {"ok":true}.
    void setDeleteAnswersEmpty(bool empty);
    // The body of GET /downloads/desktop.json (default: version "1.0.0", a
    // "mac" link on this service, some notes).
    void setUpdateManifest(std::string jsonBody);

    // Back to the state right after construction: no accounts, transfers,
    // logins, faults, gates or log; settings from the Options.
    void reset();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace fw::local

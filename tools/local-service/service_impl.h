#pragma once
#include "fault_injector.h"
#include "local_service.h"
#include "request_gate.h"
#include "request_log.h"
#include "service_state.h"
#include "transfer_storage.h"

#include <httplib.h>

#include <atomic>
#include <thread>

namespace fw::local {

// How the faults that fired shape the answer of the route.
struct Shaping {
    std::optional<int64_t> cutAfter;
    std::optional<int64_t> contentRangeDelta;
    bool ignoreRange = false;
    bool cutApplied = false;  // the route already streams a cut body
};

// The body of a PUT, read to a file (or only counted when parts are discarded).
struct IncomingBody {
    std::filesystem::path file;  // empty when not kept
    int64_t size = 0;
};

struct RequestContext {
    const httplib::Request &req;
    httplib::Response &res;
    std::string_view body;
    IncomingBody incoming;
    std::vector<std::string> segments;  // of the decoded path
    std::optional<std::string> bearer;  // a valid token, when one was sent
    std::optional<std::string> userId;  // its account
    Shaping shaping;
};

struct LocalService::Impl {
    explicit Impl(Options options);

    Options options;
    std::filesystem::path storageRoot;
    bool ownsStorage = false;
    std::unique_ptr<TransferStorage> storage;
    ServiceState state;
    RequestLog log;
    FaultInjector faults;
    RequestGate gate;
    std::atomic<int> partUploads{0};
    std::atomic<int> maxPartUploads{0};
    std::atomic<uint64_t> incomingCounter{0};
    httplib::Server server;
    std::thread listener;
    uint16_t port = 0;
    std::string baseURL;

    void start();
    void stop();
    void serve(const httplib::Request &req, httplib::Response &res,
               const httplib::ContentReader *reader);
    void applySettingsFromOptions();
};

// The routes; each answers through ctx.res.
void route(LocalService::Impl &service, RequestContext &ctx);

void handleMe(LocalService::Impl &service, RequestContext &ctx);
void handleMyTransfers(LocalService::Impl &service, RequestContext &ctx);
void handleInbox(LocalService::Impl &service, RequestContext &ctx);
void handleLoginStart(LocalService::Impl &service, RequestContext &ctx);
void handleLoginPoll(LocalService::Impl &service, RequestContext &ctx);
void handleLogout(LocalService::Impl &service, RequestContext &ctx);
void handleApprovalPage(LocalService::Impl &service, RequestContext &ctx);
void handleApprovalDecision(LocalService::Impl &service, RequestContext &ctx);
void handleCreate(LocalService::Impl &service, RequestContext &ctx);
void handlePart(LocalService::Impl &service, RequestContext &ctx, const std::string &id,
                const std::string &number);
void handleComplete(LocalService::Impl &service, RequestContext &ctx, const std::string &id);
void handleAbort(LocalService::Impl &service, RequestContext &ctx, const std::string &id);
void handleCodeLookup(LocalService::Impl &service, RequestContext &ctx, const std::string &code);
void handleDescribe(LocalService::Impl &service, RequestContext &ctx, const std::string &id);
void handleUnlock(LocalService::Impl &service, RequestContext &ctx, const std::string &id);
void handleExtend(LocalService::Impl &service, RequestContext &ctx, const std::string &id);
void handleDelete(LocalService::Impl &service, RequestContext &ctx, const std::string &id);
void handleDownload(LocalService::Impl &service, RequestContext &ctx, const std::string &id);
void handleUpdateManifest(LocalService::Impl &service, RequestContext &ctx);

// Shared checks of the routes.
bool requireJSONContent(RequestContext &ctx);
bool requireNoBody(RequestContext &ctx);
bool requireSignedIn(RequestContext &ctx);
// The request proves ownership of the transfer: its X-Owner-Token, or, when
// allowed, the bearer token of the owning account.
bool ownsTransfer(const RequestContext &ctx, const Transfer &transfer, bool bearerCounts);

}  // namespace fw::local

/*
 * Defines the in-memory records of the service and the one object that holds them all. Requests
 * find their way through ServiceState: a token leads to a user id and on to an account, while a
 * transfer is found by its id or its code. The lookup and random-text helpers take no lock
 * themselves and hand back bare pointers, so lock first and finish with a pointer before
 * unlocking.
 */
#pragma once
#include "local_service.h"

#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>

namespace fw::local {

struct StoredPart {
    int64_t length = 0;
    std::string etag;
};

struct Transfer {
    std::string id;
    std::string code;
    std::string ownerToken;
    std::optional<std::string> ownerUserId;
    std::string name;
    int64_t size = 0;
    std::optional<std::string> mime;
    std::optional<bool> isZip;
    std::vector<SeedFile> files;
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::optional<std::string> password;
    int64_t maxDownloads = 0;
    bool toSelf = false;
    std::optional<std::string> device;
    int64_t expiresIn = 0;
    int64_t partSize = 0;
    int64_t partCount = 0;
    double createdAt = 0;
    double expiresAt = 0;
    bool extended = false;
    bool expiredByHand = false;
    TransferState state = TransferState::pending;
    // Keyed by part number, so a part stored twice fills one slot and iteration runs in ascending
    // order.
    std::map<int, StoredPart> parts;
    std::map<int, int> partAttempts;
    int64_t downloads = 0;
    std::set<std::string> downloadTokens;
    std::string createBody;
    bool hasBytes = false;  // its data file holds the whole transfer

    // The end is exclusive: with expiresAt 5000, a transfer is live at 4999 and expired at 5000.
    // expiredByHand wins whatever the time. The parameter hides the free function nowMs() in here.
    bool isExpired(double nowMs) const { return expiredByHand || nowMs >= expiresAt; }
    int64_t partLength(int n) const;
};

struct Login {
    std::string deviceCode;
    std::string userCode;
    std::string clientName;
    LoginState state = LoginState::pending;
    int polls = 0;
    // Monotonic, so a change of the wall clock does not move it; it cannot be compared with the
    // millisecond doubles in Transfer.
    std::chrono::steady_clock::time_point expiresAt;
    std::optional<std::string> issuedToken;
};

// Everything the service knows, guarded by one mutex.
struct ServiceState {
    // Mutable so that code holding a const ServiceState can still lock it.
    mutable std::mutex mutex;

    std::map<std::string, AccountSpec> accounts;  // by user id
    std::map<std::string, std::string> tokens;    // token → user id
    Limits anonymousLimits;

    std::vector<Login> logins;
    int slowDownsLeft = 0;
    std::optional<double> loginInterval = 1.0;
    std::optional<double> loginExpiresIn = 600.0;
    std::optional<std::string> autoApproveToken;
    std::optional<std::string> browserAccountToken;  // who approves on the approval page

    // Map entries keep their address when others come or go, so a Transfer pointer outlives
    // inserts but not the erasing of its own entry.
    std::map<std::string, Transfer> transfers;
    std::vector<std::string> transferOrder;
    int aborts = 0;

    std::optional<int64_t> forcedPartSize;
    std::optional<int> failPartFirstAttempt;
    bool deleteAnswersEmpty = false;
    std::optional<std::string> updateManifest;  // none: the default one

    // Each draw changes the generator, which is why drawing needs the mutex as much as the maps
    // do.
    std::mt19937_64 random{std::random_device{}()};

    // Call with the mutex held.
    std::string randomText(size_t length, std::string_view alphabet);
    std::string newTransferId();
    std::string newCode();
    std::string newToken();
    std::string newUserCode();
    std::string newDownloadToken();
    const AccountSpec *accountOfToken(const std::string &token) const;
    Limits limitsFor(const std::optional<std::string> &userId) const;
    Transfer *findTransfer(const std::string &id);
    Transfer *findByCode(const std::string &code);
};

double nowMs();
TransferView viewOf(const Transfer &transfer);

}  // namespace fw::local

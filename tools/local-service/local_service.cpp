/*
 * Runs the HTTP server on a thread of its own and lets a test steer and read it from outside.
 * Construction picks a storage folder, binds the port and then starts the listener; stopping ends
 * the listener before it deletes a folder made here. Requests of the registered methods all go
 * through one serve() call. Accounts, logins, transfers and settings lie in one state object that
 * the public methods touch under its mutex, while faults, gate and log are called without it.
 */
#include "local_service.h"

#include "service_impl.h"

#include <stdexcept>

namespace fw::local {

namespace fs = std::filesystem;

namespace {

// create_directory returns false for a folder that already exists, so one left by another run is
// not taken over but a new number is tried. After 100 taken names it throws.
fs::path makePrivateFolder() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate =
            fs::temp_directory_path() / ("fw-local-service-" + std::to_string(seed()));
        if (fs::create_directory(candidate)) return candidate;
    }
    throw std::runtime_error("cannot make a private folder for the local service");
}

}  // namespace

LocalService::Impl::Impl(Options opts) : options(std::move(opts)) {
    if (options.storageDir.empty()) {
        storageRoot = makePrivateFolder();
        // Only a folder made here is marked as owned; stop() leaves a folder named in the options
        // on disk.
        ownsStorage = true;
    } else {
        storageRoot = options.storageDir;
        fs::create_directories(storageRoot);
    }
    storage = std::make_unique<TransferStorage>(storageRoot);
    applySettingsFromOptions();
}

// Takes no lock itself: the constructor runs it before the server starts, and reset() calls it
// while holding state.mutex.
void LocalService::Impl::applySettingsFromOptions() {
    state.forcedPartSize = options.forcedPartSize;
    state.failPartFirstAttempt = options.failPartFirstAttempt;
}

void LocalService::Impl::start() {
    // At least 4 threads, so options.threads = 1 still gives 4 and a held request does not use up
    // the whole pool.
    const auto threads = static_cast<size_t>(std::max(options.threads, 4));
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // httplib closes a connection after this many requests; the high limit lets a client reuse one
    // connection through a long test.
    server.set_keep_alive_max_count(100000);
    server.set_read_timeout(60);
    server.set_write_timeout(60);
    server.set_tcp_nodelay(true);
    const auto plain = [this](const httplib::Request &req, httplib::Response &res) {
        serve(req, res, nullptr);
    };
    server.Get(".*", plain);
    server.Post(".*", plain);
    server.Delete(".*", plain);
    // With a ContentReader, httplib calls the handler before the body is read, so serve() decides
    // when to read it. The other methods pass nullptr because their body is already in req.
    server.Put(".*", [this](const httplib::Request &req, httplib::Response &res,
                            const httplib::ContentReader &reader) { serve(req, res, &reader); });

    // Binding happens on the caller's thread, so a taken port throws from the constructor and the
    // final port is known before baseURL is built.
    if (options.port != 0) {
        if (!server.bind_to_port("127.0.0.1", options.port))
            throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options.port));
        port = options.port;
    } else {
        const int chosen = server.bind_to_any_port("127.0.0.1");
        if (chosen <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
        port = static_cast<uint16_t>(chosen);
    }
    baseURL = "http://127.0.0.1:" + std::to_string(port);
    listener = std::thread([this] { server.listen_after_bind(); });
    // stop() only works once the server runs; wait for it so a quick
    // destruction cannot leave the listener behind.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Held requests are released first because they occupy pool threads that the server must finish
// before the listener can be joined. The folder goes last, when no handler is using it any more,
// and the error code keeps a failed removal from throwing out of the destructor.
void LocalService::Impl::stop() {
    gate.releaseAll();
    server.stop();
    if (listener.joinable()) listener.join();
    if (ownsStorage) {
        std::error_code ignored;
        fs::remove_all(storageRoot, ignored);
    }
}

LocalService::LocalService(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
    impl_->start();
}

LocalService::~LocalService() { impl_->stop(); }

std::string LocalService::baseURL() const { return impl_->baseURL; }
uint16_t LocalService::port() const { return impl_->port; }

// --- Accounts ---

std::string LocalService::addAccount(const AccountSpec &seedSpec) {
    std::lock_guard lock(impl_->state.mutex);
    auto &state = impl_->state;
    // Replaces an account with the same userId. Tokens map to the userId, so those handed out
    // earlier stay registered and now lead to the new spec.
    state.accounts[seedSpec.userId] = seedSpec;
    const auto token = state.newToken();
    state.tokens[token] = seedSpec.userId;
    return token;
}

std::string LocalService::addToken(const std::string &userId) {
    std::lock_guard lock(impl_->state.mutex);
    auto &state = impl_->state;
    if (!state.accounts.count(userId)) throw std::invalid_argument("unknown account " + userId);
    const auto token = state.newToken();
    state.tokens[token] = userId;
    return token;
}

void LocalService::revokeToken(const std::string &token) {
    std::lock_guard lock(impl_->state.mutex);
    impl_->state.tokens.erase(token);
}

bool LocalService::tokenValid(const std::string &token) const {
    std::lock_guard lock(impl_->state.mutex);
    return impl_->state.accountOfToken(token) != nullptr;
}

void LocalService::setAnonymousLimits(Limits limits) {
    std::lock_guard lock(impl_->state.mutex);
    impl_->state.anonymousLimits = std::move(limits);
}

// --- Sign-in ---

namespace {
// Returns a pointer into state.logins, so the caller must hold state.mutex for as long as it uses
// the result.
Login *loginByUserCode(ServiceState &state, const std::string &userCode) {
    for (auto &login : state.logins)
        if (login.userCode == userCode) return &login;
    return nullptr;
}
}  // namespace

std::optional<std::string> LocalService::approveLogin(const std::string &userCode,
                                                      const std::string &accountToken) {
    std::lock_guard lock(impl_->state.mutex);
    auto &state = impl_->state;
    auto *login = loginByUserCode(state, userCode);
    const auto *account = state.accountOfToken(accountToken);
    // Only a pending login can be approved, so a second approval, or one after a denial or expiry,
    // changes nothing and returns nullopt.
    if (!login || !account || login->state != LoginState::pending) return std::nullopt;
    // The login gets a token of its own; revoking accountToken later does not remove this one.
    const auto token = state.newToken();
    state.tokens[token] = account->userId;
    login->issuedToken = token;
    login->state = LoginState::approved;
    return token;
}

bool LocalService::denyLogin(const std::string &userCode) {
    std::lock_guard lock(impl_->state.mutex);
    auto *login = loginByUserCode(impl_->state, userCode);
    if (!login || login->state != LoginState::pending) return false;
    login->state = LoginState::denied;
    return true;
}

bool LocalService::expireLogin(const std::string &userCode) {
    std::lock_guard lock(impl_->state.mutex);
    auto *login = loginByUserCode(impl_->state, userCode);
    // Unlike a denial, this also works on an approved or denied login; only a claimed one is
    // refused, as its token has been handed out.
    if (!login || login->state == LoginState::claimed) return false;
    login->state = LoginState::expired;
    return true;
}

void LocalService::scriptSlowDown(int n) {
    std::lock_guard lock(impl_->state.mutex);
    // Sets the number and does not add to it: 3 followed by 1 leaves 1.
    impl_->state.slowDownsLeft = n;
}

void LocalService::setLoginTiming(std::optional<double> interval, std::optional<double> expiresIn) {
    std::lock_guard lock(impl_->state.mutex);
    impl_->state.loginInterval = interval;
    impl_->state.loginExpiresIn = expiresIn;
}

void LocalService::setAutoApprove(std::optional<std::string> accountToken) {
    std::lock_guard lock(impl_->state.mutex);
    impl_->state.autoApproveToken = std::move(accountToken);
}

void LocalService::setBrowserAccount(std::optional<std::string> accountToken) {
    std::lock_guard lock(impl_->state.mutex);
    impl_->state.browserAccountToken = std::move(accountToken);
}

std::vector<LoginView> LocalService::logins() const {
    std::lock_guard lock(impl_->state.mutex);
    std::vector<LoginView> views;
    for (const auto &login : impl_->state.logins)
        views.push_back({login.deviceCode, login.userCode, login.clientName, login.state, login.polls});
    return views;
}

// --- Faults, gate, log ---

void LocalService::addFault(FaultRule rule) { impl_->faults.add(std::move(rule)); }
void LocalService::clearFaults() { impl_->faults.clear(); }

void LocalService::holdRequests(const std::string &method, const std::string &pathPattern) {
    impl_->gate.hold(method, pathPattern);
}
void LocalService::releaseRequests() { impl_->gate.releaseAll(); }
int LocalService::heldCount() const { return impl_->gate.heldCount(); }
// Waits without state.mutex, so handlers that need the state can go on and reach the gate.
bool LocalService::waitForHeld(int n, std::chrono::milliseconds timeout) const {
    return impl_->gate.waitForHeld(n, timeout);
}

std::vector<LoggedRequest> LocalService::requests() const { return impl_->log.all(); }
std::vector<LoggedRequest> LocalService::requestsMatching(const std::string &method,
                                                          const std::string &pathPattern) const {
    return impl_->log.matching(method, pathPattern);
}
bool LocalService::waitForRequests(const std::string &method, const std::string &pathPattern,
                                   int n, std::chrono::milliseconds timeout) const {
    return impl_->log.waitFor(method, pathPattern, n, timeout);
}
void LocalService::clearLog() { impl_->log.clear(); }

int LocalService::currentPartUploads() const { return impl_->partUploads.load(); }
int LocalService::maxConcurrentPartUploads() const { return impl_->maxPartUploads.load(); }

// --- Transfers ---

SeededTransfer LocalService::seedTransfer(const SeedSpec &seedSpec) {
    std::lock_guard lock(impl_->state.mutex);
    auto &state = impl_->state;
    Transfer t;
    t.id = state.newTransferId();
    t.code = state.newCode();
    t.ownerToken = state.randomText(32, "abcdefghijklmnopqrstuvwxyz0123456789");
    if (seedSpec.ownerBearer) {
        const auto *account = state.accountOfToken(*seedSpec.ownerBearer);
        // Thrown before anything is stored, so an unknown owner leaves no transfer behind.
        if (!account) throw std::invalid_argument("seedTransfer: unknown owner token");
        t.ownerUserId = account->userId;
    }
    t.name = seedSpec.name;
    t.size = static_cast<int64_t>(seedSpec.bytes.size());
    t.mime = seedSpec.mime;
    t.isZip = seedSpec.isZip;
    t.files = seedSpec.files.empty() ? std::vector<SeedFile>{{seedSpec.name, t.size}} : seedSpec.files;
    t.title = seedSpec.title;
    t.message = seedSpec.message;
    t.password = seedSpec.password;
    t.maxDownloads = seedSpec.maxDownloads;
    t.toSelf = seedSpec.toSelf;
    t.device = seedSpec.device;
    t.expiresIn = seedSpec.expiresIn;
    // Seeded bytes count as a single part: 10 bytes give partSize 10 and partCount 1. Empty
    // content gives partSize 1 and partCount 0, which keeps the part size above zero.
    t.partSize = std::max<int64_t>(t.size, 1);
    t.partCount = t.size > 0 ? 1 : 0;
    t.createdAt = nowMs();
    // expiresIn is in seconds and the timestamps in milliseconds, so 86400 adds 86400000.
    t.expiresAt = t.createdAt + static_cast<double>(seedSpec.expiresIn) * 1000.0;
    t.state = TransferState::complete;
    // Written before the record is added, so a failed write that throws leaves no transfer without
    // its bytes.
    impl_->storage->writeData(t.id, seedSpec.bytes);
    t.hasBytes = true;
    // Copied out now because t is moved into the map below.
    SeededTransfer seeded{t.id, t.code, t.ownerToken};
    state.transferOrder.push_back(t.id);
    state.transfers.emplace(t.id, std::move(t));
    return seeded;
}

std::optional<TransferView> LocalService::transfer(const std::string &id) const {
    std::lock_guard lock(impl_->state.mutex);
    const auto *t = impl_->state.findTransfer(id);
    if (!t) return std::nullopt;
    return viewOf(*t);
}

std::vector<TransferView> LocalService::transfers() const {
    std::lock_guard lock(impl_->state.mutex);
    std::vector<TransferView> views;
    // at() throws for a missing id, so transferOrder and transfers must be filled and cleared
    // together.
    for (const auto &id : impl_->state.transferOrder) views.push_back(viewOf(impl_->state.transfers.at(id)));
    return views;
}

std::optional<std::string> LocalService::storedBytes(const std::string &id) const {
    std::lock_guard lock(impl_->state.mutex);
    const auto *t = impl_->state.findTransfer(id);
    // Expiry is not checked, so a test can still read the bytes of an expired transfer.
    if (!t || t->state != TransferState::complete || !t->hasBytes) return std::nullopt;
    return impl_->storage->readData(id);
}

void LocalService::expireTransfer(const std::string &id) {
    std::lock_guard lock(impl_->state.mutex);
    // Sets a flag and leaves expiresAt as it was; an unknown id is ignored.
    if (auto *t = impl_->state.findTransfer(id)) t->expiredByHand = true;
}

int LocalService::abortCount() const {
    std::lock_guard lock(impl_->state.mutex);
    return impl_->state.aborts;
}

// --- Settings ---

void LocalService::setForcedPartSize(std::optional<int64_t> partSize) {
    std::lock_guard lock(impl_->state.mutex);
    impl_->state.forcedPartSize = partSize;
}

void LocalService::setFailPartFirstAttempt(std::optional<int> status) {
    std::lock_guard lock(impl_->state.mutex);
    impl_->state.failPartFirstAttempt = status;
}

void LocalService::setDeleteAnswersEmpty(bool empty) {
    std::lock_guard lock(impl_->state.mutex);
    impl_->state.deleteAnswersEmpty = empty;
}

void LocalService::setUpdateManifest(std::string jsonBody) {
    std::lock_guard lock(impl_->state.mutex);
    impl_->state.updateManifest = std::move(jsonBody);
}

// The server keeps running on the same port, so baseURL() stays valid. Waiting requests are let go
// before the state is cleared.
void LocalService::reset() {
    impl_->gate.releaseAll();
    impl_->faults.clear();
    {
        std::lock_guard lock(impl_->state.mutex);
        auto &state = impl_->state;
        state.accounts.clear();
        state.tokens.clear();
        state.anonymousLimits = Limits{};
        state.logins.clear();
        state.slowDownsLeft = 0;
        state.loginInterval = 1.0;
        state.loginExpiresIn = 600.0;
        state.autoApproveToken.reset();
        state.browserAccountToken.reset();
        state.transfers.clear();
        state.transferOrder.clear();
        state.aborts = 0;
        state.deleteAnswersEmpty = false;
        state.updateManifest.reset();
        impl_->applySettingsFromOptions();
        // Still under the lock, so whoever takes it next finds both the records and their bytes
        // gone.
        impl_->storage->removeAll();
    }
    impl_->log.clear();
    // Starts from the uploads still running, not from 0: with 2 in progress the highest value seen
    // is already 2.
    impl_->maxPartUploads = impl_->partUploads.load();
}

}  // namespace fw::local

#include "transfer/upload/uploader.h"

#include "service/errors.h"
#include "service/site_links.h"
#include "text/text_cut.h"
#include "service/transfer_id.h"
#include "transfer/background_tasks.h"
#include "transfer/remove_tree.h"
#include "transfer/upload/part_producer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace fw {

namespace {

// The part uploads of one upload, each on a thread of its own. They end in any order;
// next() hands out their outcomes in the order in which they ended. Destroying the
// group cancels the ones still running and waits for all of them.
class PartGroup {
public:
    explicit PartGroup(std::stop_token parent) : link_(parent, Cancel{&stop_}) {}
    ~PartGroup() {
        stop_.request_stop();
        threads_.clear();  // jthread joins
    }
    PartGroup(const PartGroup&) = delete;
    PartGroup& operator=(const PartGroup&) = delete;

    int running() const { return static_cast<int>(threads_.size()); }

    void start(int id, std::function<PartETag(std::stop_token)> work) {
        threads_.emplace(id, std::jthread([this, id, work = std::move(work), token = stop_.get_token()] {
            Ended ended{id, std::nullopt, nullptr};
            try {
                ended.tag = work(token);
            } catch (...) {
                ended.error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                ended_.push_back(std::move(ended));
            }
            changed_.notify_all();
        }));
    }

    // Waits for the next child to end; returns its tag or throws its error.
    PartETag next() {
        Ended ended;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !ended_.empty(); });
            ended = std::move(ended_.front());
            ended_.pop_front();
        }
        threads_.erase(ended.id);  // joins a thread that has already finished its work
        if (ended.error) std::rethrow_exception(ended.error);
        return *ended.tag;
    }

private:
    struct Ended {
        int id = 0;
        std::optional<PartETag> tag;
        std::exception_ptr error;
    };
    struct Cancel {
        std::stop_source* source;
        void operator()() const { source->request_stop(); }
    };

    std::stop_source stop_;
    std::stop_callback<Cancel> link_;  // the caller's stop reaches every child
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Ended> ended_;
    std::map<int, std::jthread> threads_;  // last: destroyed (joined) first
};

// Removes the spill folder when the run ends, whichever way.
struct SpillFolderRemoval {
    std::filesystem::path folder;
    ~SpillFolderRemoval() { removeTree(folder); }
};

// Empty means not set: the key stays out. Blanks are text like any other.
void cutOrAbsent(const QString& text, int characters, std::optional<QString>& out) {
    if (!text.isEmpty()) out = firstCharacters(text, characters);
}

}  // namespace

CreateTransferBody makeCreateBody(const SendPlan& plan, const SendOptions& options, int64_t wantedPartSize) {
    CreateTransferBody body;
    body.name = plan.name;
    body.size = plan.size;
    body.mime = plan.mime;
    const size_t listed = std::min(plan.items.size(), Uploader::kMaxListedFiles);
    body.files.reserve(listed);
    for (size_t i = 0; i < listed; ++i) body.files.push_back(FileEntry{plan.items[i].name, plan.items[i].size});
    cutOrAbsent(options.title, Uploader::kMaxTitleCharacters, body.title);
    cutOrAbsent(options.message, Uploader::kMaxMessageCharacters, body.message);
    body.expiresIn = options.expiresIn;
    body.maxDownloads = options.maxDownloads;
    if (!options.password.isEmpty()) body.password = options.password;
    body.partSize = wantedPartSize;
    body.source = QStringLiteral("mac");
    if (options.toSelf) {
        body.toSelf = true;
        body.device = deviceLabel();
    }
    return body;
}

void abortTransfer(const APIClient& api, const QString& transferId, const QString& ownerToken, std::stop_token stop) {
    try {
        HttpRequest request =
            api.makeRequest(transferPath(transferId) + "/abort", "POST", {{"X-Owner-Token", ownerToken.toStdString()}});
        request.timeout = std::chrono::seconds(20);
        perform(request, stop);
    } catch (...) {
        // The service drops unfinished transfers on its own; nothing to tell anyone.
    }
}

Uploader::Uploader(APIClient api, SendPlan plan, SendOptions options, std::filesystem::path tempRoot,
                   std::shared_ptr<ProgressCounter> counter, int64_t wantedPartSize, PartUploadOptions partOptions)
    : api_(std::move(api)),
      plan_(std::move(plan)),
      options_(std::move(options)),
      tempRoot_(std::move(tempRoot)),
      counter_(std::move(counter)),
      wantedPartSize_(wantedPartSize),
      partOptions_(std::move(partOptions)) {}

void Uploader::startAbort(const CreatedTransfer& created) const {
    // Not tied to the caller's stop: a cancelled job still tells the service to let go.
    runInBackground([api = api_, id = created.id, owner = created.ownerToken](std::stop_token stop) {
        abortTransfer(api, id, owner, stop);
    });
}

UploadResult Uploader::run(std::stop_token stop) {
    const CreatedTransfer created = api_.postJSON<CreatedTransfer>(
        "/api/transfers", makeCreateBody(plan_, options_, wantedPartSize_).toJson(), {}, stop);

    try {
        // The id names a folder that is later removed recursively: check it first.
        requireSafeTransferId(created.id);
    } catch (...) {
        startAbort(created);
        throw;
    }
    phase_.store(Phase::uploading, std::memory_order_release);

    const SpillFolderRemoval spill{tempRoot_ / ("upload-" + created.id.toStdString())};
    try {
        std::vector<PartETag> parts = uploadAll(created, spill.folder, stop);
        phase_.store(Phase::finishing, std::memory_order_release);
        std::sort(parts.begin(), parts.end(),
                  [](const PartETag& a, const PartETag& b) { return a.partNumber < b.partNumber; });
        CompletedTransfer completed = api_.postJSON<CompletedTransfer>(
            transferPath(created.id) + "/complete", CompleteBody{std::move(parts)}.toJson(),
            {{"X-Owner-Token", created.ownerToken.toStdString()}}, stop);
        return UploadResult{created, std::move(completed)};
    } catch (...) {
        startAbort(created);  // before the folder goes, as the guard runs after this
        throw;
    }
}

std::vector<PartETag> Uploader::uploadAll(const CreatedTransfer& created, const std::filesystem::path& spillDir,
                                          std::stop_token stop) {
    // Cut by the service's part size, not the one asked for; a size below 1 is refused here.
    PartProducer producer(plan_, created.partSize, spillDir);
    PartGroup group(stop);
    std::vector<PartETag> parts;

    if (stop.stop_requested()) throw TransportError::cancelledError();
    for (int number = 1;; ++number) {
        std::optional<PartPayload> payload = producer.next(number, stop);
        if (!payload) break;
        if (group.running() == kMaxPartsInFlight) parts.push_back(group.next());
        group.start(number, [api = api_, id = created.id, owner = created.ownerToken, payload = *payload,
                             counter = counter_, options = partOptions_](std::stop_token token) {
            struct Cleanup {
                const PartPayload& payload;
                ~Cleanup() { payload.cleanup(); }
            } cleanup{payload};
            return uploadPart(api, id, owner, payload, *counter, token, options);
        });
        if (stop.stop_requested()) throw TransportError::cancelledError();
        if (number == std::numeric_limits<int>::max())
            throw AppError(QStringLiteral("Upload incomplete (%1 of %2 parts). Try again.")
                               .arg(QString::number(number), QString::number(created.partCount)));
    }
    while (group.running() > 0) parts.push_back(group.next());

    if (!producer.isFinished() || counter_->total() != plan_.size)
        throw AppError(QStringLiteral("Upload size mismatch (%1 of %2 bytes). Try again.")
                           .arg(QString::number(counter_->total()), QString::number(plan_.size)));
    if (static_cast<int64_t>(parts.size()) != created.partCount)
        throw AppError(QStringLiteral("Upload incomplete (%1 of %2 parts). Try again.")
                           .arg(QString::number(parts.size()), QString::number(created.partCount)));
    return parts;
}

}  // namespace fw

#pragma once
// Sends one send plan as one transfer: create, parts (at most four in flight), two end
// checks, complete. Any failure after the create starts an abort in the background; the
// upload's spill folder is removed on every path.

#include "service/api_client.h"
#include "service/records.h"
#include "transfer/upload/part_upload.h"
#include "transfer/progress_counter.h"
#include "transfer/upload/send_plan.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

namespace fw {

// The sender's choices for one send.
struct SendOptions {
    int64_t expiresIn = 86400;  // seconds
    int64_t maxDownloads = 0;   // 0: no limit
    QString password;           // empty: none
    QString title;              // empty: none
    QString message;            // empty: none
    bool toSelf = false;        // to the sender's own devices

    friend bool operator==(const SendOptions&, const SendOptions&) = default;
};

struct UploadResult {
    CreatedTransfer created;
    CompletedTransfer completed;
};

// The create request's body for this plan and these options.
CreateTransferBody makeCreateBody(const SendPlan& plan, const SendOptions& options, int64_t wantedPartSize);

// POST <transfer>/abort with the owner token, 20 s idle limit; outcome ignored.
void abortTransfer(const APIClient& api, const QString& transferId, const QString& ownerToken,
                   std::stop_token stop = {});

class Uploader {
public:
    enum class Phase { creating, uploading, finishing };

    static constexpr int kMaxPartsInFlight = 4;
    static constexpr size_t kMaxListedFiles = 500;
    static constexpr int kMaxTitleCharacters = 120;
    static constexpr int kMaxMessageCharacters = 1000;

    // Nothing is sent until run(). tempRoot holds the spill folder "upload-<id>".
    Uploader(APIClient api, SendPlan plan, SendOptions options, std::filesystem::path tempRoot,
             std::shared_ptr<ProgressCounter> counter, int64_t wantedPartSize,
             PartUploadOptions partOptions = {});
    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;

    // Blocks on the calling thread until the upload ends; call once. Throws the first
    // failure seen (the cancellation error when `stop` was requested).
    UploadResult run(std::stop_token stop = {});

    // How far the upload has come; safe from any thread at any time.
    Phase phase() const { return phase_.load(std::memory_order_acquire); }

private:
    std::vector<PartETag> uploadAll(const CreatedTransfer& created, const std::filesystem::path& spillDir,
                                    std::stop_token stop);
    void startAbort(const CreatedTransfer& created) const;

    APIClient api_;
    SendPlan plan_;
    SendOptions options_;
    std::filesystem::path tempRoot_;
    std::shared_ptr<ProgressCounter> counter_;
    int64_t wantedPartSize_;
    PartUploadOptions partOptions_;
    std::atomic<Phase> phase_{Phase::creating};
};

}  // namespace fw

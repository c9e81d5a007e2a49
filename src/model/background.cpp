#include "model/background.h"

#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <vector>

namespace fw {

namespace {

// Uploads, downloads, polls and lookups all block on the network; a pool sized by the
// number of cores would queue a lookup behind twenty running sends.
constexpr int kMaxWorkers = 96;

QThreadPool& pool() {
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool;  // never destroyed: shutdownModelWorkers ends the work
        p->setMaxThreadCount(kMaxWorkers);
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *instance;
}

std::atomic<bool> shuttingDown{false};
std::mutex liveMutex;
std::vector<std::weak_ptr<TaskHandle>> liveTasks;

}  // namespace

namespace detail {

void startOnWorker(const std::shared_ptr<TaskHandle>& task, std::function<void()> fn) {
    if (shuttingDown.load()) return;
    {
        std::lock_guard lock(liveMutex);
        std::erase_if(liveTasks, [](const auto& weak) { return weak.expired(); });
        liveTasks.push_back(task);
    }
    pool().start(std::move(fn));
}

}  // namespace detail

void shutdownModelWorkers(std::chrono::milliseconds grace) {
    shuttingDown.store(true);
    pool().clear();
    {
        std::lock_guard lock(liveMutex);
        for (const auto& weak : liveTasks)
            if (auto task = weak.lock()) task->cancel();
    }
    pool().waitForDone(static_cast<int>(grace.count()));
}

}  // namespace fw

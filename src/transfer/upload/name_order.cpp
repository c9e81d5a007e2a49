#include "transfer/upload/display_order.h"

#include <QLocale>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

namespace fw {

namespace {

// More helpers than this only contend with the walk and with each other.
constexpr unsigned kMaxHelpers = 4;

// An item's place in the sort: its key, the item, and its index in the order found.
struct Keyed {
    const QCollatorSortKey* key;
    SendItem* item;
    size_t index;
};

// Names equal to the collator ("a" and "A") still get one fixed order, and equal names
// keep theirs: with the index last the order is total, so runs can be sorted unstably
// and merged in any order with the stable result.
bool before(const Keyed& a, const Keyed& b) {
    if (const int byKey = a.key->compare(*b.key); byKey != 0) return byKey < 0;
    if (const int byName = QString::compare(a.item->name, b.item->name); byName != 0) return byName < 0;
    return a.index < b.index;
}

using Run = std::vector<Keyed>;

Run merged(const Run& a, const Run& b) {
    Run out;
    out.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), before);
    return out;
}

}  // namespace

QCollator displayNameCollator() {
    QLocale locale;
    // The C locale states no preference and makes QCollator compare code points, which
    // would put "file10" before "file9"; English collation keeps the file-manager order.
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

void SortBatch::prepare(const QCollator& collator) {
    keys.reserve(items.size());
    for (const SendItem& item : items) keys.push_back(collator.sortKey(item.name));
}

struct DisplayOrderSorter::State {
    // The caller's thread only: every batch, and the newest, kept back from the helpers
    // so that a single batch never starts a thread.
    std::vector<std::unique_ptr<SortBatch>> batches;
    SortBatch* newest = nullptr;
    std::optional<QCollator> callerCollator;

    std::mutex mutex;
    std::condition_variable_any queued;  // a batch waits for a helper
    std::condition_variable settled;     // nothing outstanding any more
    std::deque<std::pair<SortBatch*, size_t>> queue;  // with the index of its first item
    // Sorted runs waiting for a partner, by level: a run of level n holds the items of
    // about 2^n batches, and two of the same level merge into one of the next.
    std::map<int, Run> runs;
    size_t outstanding = 0;  // added and not yet a run in `runs`
    size_t idleHelpers = 0;
    std::exception_ptr failure;
    // Last: destroyed first, so the helpers stop and join while the state above exists.
    std::vector<std::jthread> helpers;

    // Prepares and sorts a batch, then merges it upwards with waiting runs of its level.
    // Called without the lock; returns with it held.
    void settle(SortBatch& batch, size_t firstIndex, const QCollator& collator, std::unique_lock<std::mutex>& lock) {
        std::exception_ptr error;
        try {
            batch.prepare(collator);
            Run run;
            const size_t count = std::min(batch.items.size(), batch.keys.size());
            run.reserve(count);
            for (size_t i = 0; i < count; ++i) run.push_back({&batch.keys[i], &batch.items[i], firstIndex + i});
            std::sort(run.begin(), run.end(), before);
            int level = 0;
            lock.lock();
            for (auto partner = runs.find(level); partner != runs.end(); partner = runs.find(level)) {
                Run other = std::move(partner->second);
                runs.erase(partner);
                lock.unlock();
                run = merged(run, other);
                ++level;
                lock.lock();
            }
            runs.emplace(level, std::move(run));
        } catch (...) {
            error = std::current_exception();
            if (!lock.owns_lock()) lock.lock();
        }
        if (error && !failure) failure = error;
        if (--outstanding == 0) settled.notify_all();
    }

    void helperLoop(std::stop_token stop) {
        // A collator is not shared between threads: each helper has its own.
        std::optional<QCollator> collator;
        std::unique_lock lock(mutex);
        for (;;) {
            ++idleHelpers;
            const bool got = queued.wait(lock, stop, [&] { return !queue.empty(); });
            --idleHelpers;
            if (!got) return;
            const auto [batch, firstIndex] = queue.front();
            queue.pop_front();
            lock.unlock();
            if (!collator) collator.emplace(displayNameCollator());
            settle(*batch, firstIndex, *collator, lock);
        }
    }
};

DisplayOrderSorter::DisplayOrderSorter() : state_(std::make_unique<State>()) {}

DisplayOrderSorter::~DisplayOrderSorter() = default;

// Indices only have to grow in the order found, and no batch holds more than
// kSortBatchSize items: a batch's first index is its place times that.
void DisplayOrderSorter::add(std::unique_ptr<SortBatch> batch) {
    State& s = *state_;
    SortBatch* const previous = s.newest;
    s.newest = batch.get();
    s.batches.push_back(std::move(batch));
    if (!previous) return;
    std::lock_guard lock(s.mutex);
    s.queue.emplace_back(previous, (s.batches.size() - 2) * kSortBatchSize);
    ++s.outstanding;
    // One more helper when none is free to take the batch.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    if (s.queue.size() > s.idleHelpers && s.helpers.size() < std::min(kMaxHelpers, cores - 1)) {
        try {
            s.helpers.emplace_back([&s](std::stop_token stop) { s.helperLoop(stop); });
        } catch (const std::system_error&) {
            // No thread to be had: the batch waits for the helpers there are, or for finish().
        }
    }
    s.queued.notify_one();
}

std::vector<SendItem> DisplayOrderSorter::finish() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (s.newest) {
        s.queue.emplace_back(s.newest, (s.batches.size() - 1) * kSortBatchSize);
        ++s.outstanding;
    }
    // What no helper has taken yet is done here rather than waited for.
    while (!s.queue.empty()) {
        const auto [batch, firstIndex] = s.queue.front();
        s.queue.pop_front();
        lock.unlock();
        if (!s.callerCollator) s.callerCollator.emplace(displayNameCollator());
        s.settle(*batch, firstIndex, *s.callerCollator, lock);
    }
    s.settled.wait(lock, [&] { return s.outstanding == 0; });
    if (s.failure) std::rethrow_exception(s.failure);

    Run all;
    for (auto& [level, run] : s.runs) all = all.empty() ? std::move(run) : merged(all, run);
    s.runs.clear();
    std::vector<SendItem> sorted;
    sorted.reserve(all.size());
    for (const Keyed& keyed : all) sorted.push_back(std::move(*keyed.item));
    return sorted;
}

const std::vector<std::unique_ptr<SortBatch>>& DisplayOrderSorter::batches() const { return state_->batches; }

void sortByDisplayName(std::vector<SendItem>& items) {
    // One sort key per name instead of a full collation per comparison: a folder of tens
    // of thousands of files otherwise spends its planning time comparing names.
    DisplayOrderSorter sorter;
    for (size_t begin = 0; begin < items.size(); begin += kSortBatchSize) {
        auto batch = std::make_unique<SortBatch>();
        const size_t end = std::min(items.size(), begin + kSortBatchSize);
        batch->items.assign(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(begin)),
                            std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(end)));
        sorter.add(std::move(batch));
    }
    items = sorter.finish();
}

}  // namespace fw

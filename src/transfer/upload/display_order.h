#pragma once
// Sorting many items by display name (see sortByDisplayName) in batches on a few helper
// threads. Making a name's collation key is the bulk of that work and each key is
// independent of the others, so batches are keyed (and, for a folder walk, first
// completed) on helpers while the caller goes on finding more: a walk bound by the file
// system is not kept waiting by the collator. The helpers also sort each batch and merge
// sorted batches, so once the last item is found little is left but a final merge.

#include "transfer/upload/send_plan.h"

#include <QCollator>

#include <memory>
#include <vector>

namespace fw {

// A run of items in the order they were found, with one collation key per item.
class SortBatch {
public:
    virtual ~SortBatch() = default;
    // Makes the keys of `items`; a batch that still has to make its items does that first.
    virtual void prepare(const QCollator& collator);

    std::vector<SendItem> items;
    std::vector<QCollatorSortKey> keys;
};

// Names are keyed in batches of this many: big enough that handing one over costs little
// next to keying it, small enough that the last one does not keep the caller waiting.
inline constexpr size_t kSortBatchSize = 512;

// Prepares, sorts and merges batches on up to a few helper threads (one collator each).
class DisplayOrderSorter {
public:
    DisplayOrderSorter();
    // Stops the helpers; what they have not taken is dropped.
    ~DisplayOrderSorter();
    DisplayOrderSorter(const DisplayOrderSorter&) = delete;
    DisplayOrderSorter& operator=(const DisplayOrderSorter&) = delete;

    // The next batch in the order the items were found.
    void add(std::unique_ptr<SortBatch> batch);
    // Every item of every batch, in display order. Call once, after the last add;
    // rethrows the first failure of a helper.
    std::vector<SendItem> finish();
    // The batches in the order they were added (prepared once finish() returned, and
    // with their items moved out).
    const std::vector<std::unique_ptr<SortBatch>>& batches() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The collator that orders display names.
QCollator displayNameCollator();

}  // namespace fw

#pragma once
// The middle of a benchmark's runs: one slow run (a page cache filling, a scheduler's
// hiccup) moves it no more than one fast run does.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// The middle value (the mean of the two middle ones for an even count); -1 for no runs.
inline double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace bench

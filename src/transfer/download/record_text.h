#pragma once
// Reading the small records that items of ours carry (an owner, a claim) as strictly as
// anything another process may have written: whole decimal numbers only, and files of a
// few KiB at most.

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// Digits only (no sign, no space), in range; none otherwise.
template <typename Number>
std::optional<Number> decimalNumber(std::string_view text) {
    Number value{};
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The bytes of the file open at fd, from its start; none when it cannot be read or holds
// more than limit bytes.
inline std::optional<std::string> readRecordFile(int fd, size_t limit) {
    std::string text(limit + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > limit) return std::nullopt;
    text.resize(got);
    return text;
}

}  // namespace fw

#pragma once
#include <string_view>

namespace fw::local {

// Glob on a path: "*" matches any run of characters except "/", "**" any run
// at all; every other character matches itself.
bool globMatch(std::string_view pattern, std::string_view path);

// A rule's method matches when it is empty or equal (case-insensitive).
bool methodMatches(std::string_view ruleMethod, std::string_view method);

}  // namespace fw::local

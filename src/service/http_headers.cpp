/*
 * Keeps headers as a list of pairs in insertion order, with names compared without regard to case.
 * set leaves one entry for a name, append allows repeats, and get answers the first match.
 */
#include "service/transport.h"

#include <algorithm>
#include <cctype>

namespace fw {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters from b as a has. The
    // casts are needed since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

HttpHeaders::HttpHeaders(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    for (const auto& [name, value] : pairs) set(name, value);
}

void HttpHeaders::set(std::string_view name, std::string_view value) {
    // Removing first drops every repeat and any other spelling, so a replaced header moves to the
    // end of the list.
    remove(name);
    pairs_.emplace_back(std::string(name), std::string(value));
}

void HttpHeaders::remove(std::string_view name) {
    std::erase_if(pairs_, [&](const auto& pair) { return sameName(pair.first, name); });
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
    for (const auto& pair : pairs_)
        if (sameName(pair.first, name)) return pair.second;
    return std::nullopt;
}

void HttpHeaders::append(std::string name, std::string value) { pairs_.emplace_back(std::move(name), std::move(value)); }

}  // namespace fw

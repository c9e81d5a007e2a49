/*
 * Decides whether a request's path and method fit a rule. The path match is recursive: a call
 * settles the front of the pattern and passes shorter views of both strings on.
 */
#include "path_glob.h"

#include <cctype>

namespace fw::local {

bool globMatch(std::string_view pattern, std::string_view path) {
    if (pattern.empty()) return path.empty();
    // Tested before the single star, or "**" would act as two "*" and stop at "/".
    if (pattern.substr(0, 2) == "**") {
        const auto rest = pattern.substr(2);
        for (size_t i = 0; i <= path.size(); ++i)
            if (globMatch(rest, path.substr(i))) return true;
        return false;
    }
    if (pattern.front() == '*') {
        const auto rest = pattern.substr(1);
        for (size_t i = 0; i <= path.size(); ++i) {
            if (globMatch(rest, path.substr(i))) return true;
            if (i < path.size() && path[i] == '/') break;
        }
        return false;
    }
    return !path.empty() && path.front() == pattern.front() &&
           globMatch(pattern.substr(1), path.substr(1));
}

bool methodMatches(std::string_view ruleMethod, std::string_view method) {
    if (ruleMethod.empty()) return true;
    if (ruleMethod.size() != method.size()) return false;
    for (size_t i = 0; i < method.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(ruleMethod[i])) !=
            std::toupper(static_cast<unsigned char>(method[i])))
            return false;
    return true;
}

}  // namespace fw::local

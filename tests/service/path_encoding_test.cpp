/*
 * Checks the two guards on request addresses: how a variable piece of a path is escaped, and which
 * service origins are accepted.
 */
#include "service/api_client.h"
#include "service/base_url.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

// Dots are normally kept, as in "a..", but a segment made up of dots alone is escaped, so that it
// cannot act as a step up the path.
TEST(PathSegment, KeepsUnreservedAndEncodesEveryOtherByte) {
    const std::pair<QString, std::string> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"a/b", "a%2Fb"},
        {"?#%", "%3F%23%25"},
        {QString::fromUtf8("١٢٣"), "%D9%A1%D9%A2%D9%A3"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"...", "%2E%2E%2E"},
        {"a..", "a.."},
        {"", ""},
    };
    for (const auto& [segment, encoded] : cases) EXPECT_EQ(encodePathSegment(segment), encoded) << segment.toStdString();
}

TEST(PathSegment, ATransferOfTwoDotsStaysOneSegmentBelowTransfers) {
    EXPECT_EQ(transferPath(".."), "/api/transfers/%2E%2E");
    EXPECT_EQ(transferPath("abc") + "/parts/12", "/api/transfers/abc/parts/12");
}

// Loopback covers all of 127.x.x.x, but as an address and not as a text prefix:
// 127.0.0.1.example.com is an ordinary host name. A path or credentials rule out an https origin
// too.
TEST(ServiceOrigin, RefusesPlainHttpExceptOnLoopback) {
    const std::pair<const char*, bool> cases[] = {
        {"https://ferrywell.example", true},
        {"https://ferrywell.example:8443", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.1.2.3", true},
        {"http://localhost:9", true},
        {"http://[::1]:80", true},
        {"http://ferrywell.example", false},
        {"http://128.0.0.1", false},
        {"http://127.0.0.1.example.com", false},
        {"ftp://127.0.0.1", false},
        {"https://ferrywell.example/api", false},
        {"https://user:pw@ferrywell.example", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& [origin, acceptable] : cases) EXPECT_EQ(isAcceptableServiceOrigin(origin), acceptable) << origin;
}

}  // namespace
}  // namespace fw

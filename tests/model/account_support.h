#pragma once
// Shared steps of the account, sign-in, inbox and launch tests: virtual time moved in
// steps with the model's requests answered in between, and the service's request log.

#include "support/model_fixture.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace fw::test {

using namespace std::chrono_literals;

class AccountModelTest : public ModelTest {
protected:
    // Lets every request the model has out come back (and what those start).
    void settle() { ASSERT_TRUE(waitForIdle()); }
    // Moves virtual time, then lets the requests that this started come back.
    void advance(std::chrono::milliseconds by) {
        clock().advance(by);
        settle();
    }
    size_t requestCount(const std::string& method, const std::string& pattern) {
        return service().requestsMatching(method, pattern).size();
    }
    size_t inboxRequests() { return requestCount("GET", "/api/me/inbox"); }
    size_t tokenPolls() { return requestCount("POST", "/api/cli/token"); }

    // The next n requests to the path answer this status and body.
    void answerNext(const std::string& method, const std::string& path, int status, std::string body,
                    int count = 1, std::string contentType = "application/json") {
        service().addFault({method, path, 0, count, fw::local::fault::Status{status, std::move(body), std::move(contentType)}});
    }

    // A transfer sent to the account's own devices, in its inbox from now on.
    std::string addInboxItem(const std::string& accountToken, const std::string& name,
                             std::optional<std::string> device = std::string("Phone"), bool password = false) {
        fw::local::SeedSpec spec;
        spec.name = name;
        spec.bytes = "bytes of " + name;
        spec.ownerBearer = accountToken;
        spec.toSelf = true;
        spec.device = std::move(device);
        if (password) spec.password = "secret";
        return service().seedTransfer(spec).id;
    }

    // A client of the local service as a browser would be.
    httplib::Client browser() { return httplib::Client(service().baseURL()); }
};

}  // namespace fw::test

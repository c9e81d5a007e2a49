/*
 * Checks how a failed answer becomes an APIError and how an error becomes the line a user reads.
 * fromResponse takes code, message and limit from the status and raw body, and errorDescription
 * chooses the text from them. errorText gives that line for other error types and for a stored
 * exception too, while isCancellation singles out the failures that come from cancelling.
 */
#include "service/errors.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

struct MessageCase {
    int status;
    const char* body;
    const char* expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.status << " " << c.body; }

class APIErrorMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(APIErrorMessage, FollowsTheTable) {
    const MessageCase& c = GetParam();
    EXPECT_EQ(APIError::fromResponse(c.status, QByteArray(c.body)).errorDescription(), QString::fromUtf8(c.expected))
        << c.status << " " << c.body;
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, APIErrorMessage,
    testing::Values(
        MessageCase{401, R"({"error":"x","message":"Token revoked"})", "Your sign-in expired or was revoked. Sign in again."},
        MessageCase{404, "", "Not found."},
        MessageCase{404, "<html>gone</html>", "Not found."},
        MessageCase{404, R"({"error":"whatever","message":"No such code"})", "No such code"},
        MessageCase{410, R"({"error":"limit_reached"})", "This transfer reached its download limit."},
        MessageCase{410, R"({"error":"Limit_Reached"})", "This transfer has expired."},
        MessageCase{410, "", "This transfer has expired."},
        MessageCase{413, R"({"limit":2147483648})", "Too large: the limit is 2 GB per transfer."},
        MessageCase{413, R"({"limit":524288000})", "Too large: the limit is 500 MB per transfer."},
        MessageCase{413, R"({"limit":"2147483648"})", "Too large for your plan."},
        MessageCase{413, R"({"limit":2.5})", "Too large for your plan."},
        MessageCase{413, "", "Too large for your plan."},
        MessageCase{429, R"({"error":"quota"})", "Daily limit reached."},
        MessageCase{429, R"({"error":"quota","message":"You sent 10 GB today."})", "You sent 10 GB today."},
        MessageCase{429, R"({"message":"Slow down"})", "Too many requests. Wait a minute, then try again."},
        MessageCase{500, "", "Request failed (HTTP 500)."},
        MessageCase{0, "", "Request failed (HTTP 0)."},
        MessageCase{503, R"({"message":"Maintenance"})", "Maintenance"},
        MessageCase{400, R"({"error":null,"message":null})", "Request failed (HTTP 400)."}));

TEST(APIErrorFromResponse, TakesCodeMessageAndLimitFromTheBody) {
    const APIError e = APIError::fromResponse(413, R"({"error":"too_big","message":"Big","limit":42,"extra":true})");
    EXPECT_EQ(e.status(), 413);
    EXPECT_EQ(e.code(), "too_big");
    EXPECT_EQ(e.message(), "Big");
    EXPECT_EQ(e.limit(), 42);
}

TEST(APIErrorFromResponse, FallsBackToTheStatusCodeWhenTheBodyIsUnreadable) {
    // Valid JSON is not enough: an array, or an "error" that is a number or null, also leads to
    // the fallback code, "http_" plus the status.
    for (const char* body : {"", "not json", "[1,2]", R"({"error":5})", R"({"error":null})"}) {
        const APIError e = APIError::fromResponse(502, body);
        EXPECT_EQ(e.code(), "http_502") << body;
        EXPECT_TRUE(e.message().isEmpty()) << body;
        EXPECT_FALSE(e.limit().has_value()) << body;
    }
    EXPECT_EQ(APIError::fromResponse(400, R"({"error":""})").code(), "");
}

TEST(ErrorText, UsesEachErrorsOwnLine) {
    EXPECT_EQ(errorText(AppError("This file is empty.")), "This file is empty.");
    EXPECT_EQ(errorText(APIError::fromResponse(404, "")), "Not found.");
    // The number and "detail" describe the failure for diagnosis and stay out of the user's line.
    EXPECT_EQ(errorText(TransportError(TransportError::Kind::timedOut, 28, "detail")), "The request timed out.");
    EXPECT_FALSE(errorText(DecodingError("TransferMeta.size")).contains("TransferMeta"));
    EXPECT_EQ(errorText(std::make_exception_ptr(AppError("x"))), "x");
}

// A timeout is a TransportError as well, so the type alone does not decide; the kind does. A null
// pointer holds no exception and must be answered before a rethrow, which would be undefined.
TEST(Cancellation, IsToldApartFromOtherFailures) {
    EXPECT_TRUE(isCancellation(std::make_exception_ptr(TransportError::cancelledError())));
    EXPECT_FALSE(isCancellation(std::make_exception_ptr(TransportError(TransportError::Kind::timedOut))));
    EXPECT_FALSE(isCancellation(std::make_exception_ptr(AppError("x"))));
    EXPECT_FALSE(isCancellation(nullptr));
}

}  // namespace
}  // namespace fw

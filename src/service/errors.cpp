/*
 * Builds the error values and turns any exception into one line for the user. Constructors prepare
 * the UTF-8 text for what() up front, since what() returns a pointer that must stay valid as long
 * as the exception does. fromResponse reads the service's error body, errorDescription picks the
 * sentence, and errorText finds the right description for an exception of unknown type.
 */
#include "service/errors.h"

#include "text/byte_count.h"
#include "service/json_record.h"

#include <filesystem>
#include <new>

namespace fw {

namespace {

// The service's error body; every key optional, and a wrong type voids the whole body.
struct ErrorBody {
    std::optional<QString> error;
    std::optional<QString> message;
    std::optional<int64_t> limit;

    static ErrorBody fromJson(const QJsonObject& object) {
        JsonReader in(object, "ErrorBody");
        return {in.optionalString("error"), in.optionalString("message"), in.optionalInteger("limit")};
    }
};

}  // namespace

// message_ is declared before utf8_ and so is initialised first; utf8_ must read the member
// because the parameter has already been moved from.
AppError::AppError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

APIError::APIError(int status, QString code, QString message, std::optional<int64_t> limit)
    : status_(status), code_(std::move(code)), message_(std::move(message)), limit_(limit) {
    // Set in the body, not the initialiser list, because errorDescription reads the members
    // initialised above.
    utf8_ = errorDescription().toStdString();
}

APIError APIError::fromResponse(int status, const QByteArray& body) {
    ErrorBody decoded;
    try {
        decoded = decodeRecord<ErrorBody>(body);
    } catch (const DecodingError&) {
        // An empty body, an HTML page or a wrong type only loses the service's details.
    }
    // decoded keeps its empty defaults when decoding throws. A 502 with an HTML page thus gets the
    // code "http_502" and no message, and the user reads "Request failed (HTTP 502)."
    QString code = decoded.error ? *decoded.error : QStringLiteral("http_%1").arg(status);
    return APIError(status, std::move(code), decoded.message.value_or(QString()), decoded.limit);
}

QString APIError::errorDescription() const {
    // The service's own message can appear for 404, for 429 with code "quota" and for statuses
    // without a case. The sentences for 401, 410 and 413 are fixed, so a message sent with those
    // is kept in message() but not shown by this method.
    switch (status_) {
    case 401:
        return QStringLiteral("Your sign-in expired or was revoked. Sign in again.");
    case 404:
        return message_.isEmpty() ? QStringLiteral("Not found.") : message_;
    case 410:
        return code_ == QLatin1String("limit_reached") ? QStringLiteral("This transfer reached its download limit.")
                                                       : QStringLiteral("This transfer has expired.");
    case 413:
        if (limit_) return QStringLiteral("Too large: the limit is ") + formatByteCount(*limit_) + QStringLiteral(" per transfer.");
        return QStringLiteral("Too large for your plan.");
    case 429:
        // The code separates a used-up daily allowance from a short burst of requests, as the
        // advice to wait a minute fits only the latter.
        if (code_ == QLatin1String("quota"))
            return message_.isEmpty() ? QStringLiteral("Daily limit reached.") : message_;
        return QStringLiteral("Too many requests. Wait a minute, then try again.");
    default:
        return message_.isEmpty() ? QStringLiteral("Request failed (HTTP %1).").arg(status_) : message_;
    }
}

TransportError::TransportError(Kind kind, int curlCode, std::string detail) : kind_(kind), curlCode_(curlCode) {
    // The detail is for debugging only and never carries a URL; the user sees the sentence.
    utf8_ = errorDescription().toStdString();
    // The detail goes into what() alone; errorDescription builds its sentence from the kind, so
    // errorText doesn't show it.
    if (!detail.empty()) utf8_ += " (" + detail + ")";
}

QString TransportError::errorDescription() const {
    switch (kind_) {
    case Kind::cancelled: return QStringLiteral("The request was cancelled.");
    case Kind::timedOut: return QStringLiteral("The request timed out.");
    case Kind::connectionLost: return QStringLiteral("The network connection was lost.");
    case Kind::cannotConnect: return QStringLiteral("Could not connect to the server.");
    case Kind::hostNotFound: return QStringLiteral("A server with the specified hostname could not be found.");
    case Kind::tlsFailure: return QStringLiteral("A secure connection to the server could not be made.");
    case Kind::badURL: return QStringLiteral("The service address is not a valid URL.");
    // There is no default label, so a compiler with switch warnings on can point out a newly added
    // kind; other leaves the switch for the general sentence below.
    case Kind::other: break;
    }
    return QStringLiteral("The network request failed.");
}

QString DecodingError::errorDescription() const {
    return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
}

// The specific types must be tried before the what() fallback. DecodingError is a
// std::runtime_error whose what() names records and keys, and the what() of a filesystem_error can
// hold file paths; for these the user gets a fixed sentence or just the system's message.
QString errorText(const std::exception& error) {
    if (auto* e = dynamic_cast<const APIError*>(&error)) return e->errorDescription();
    if (auto* e = dynamic_cast<const AppError*>(&error)) return e->errorDescription();
    if (auto* e = dynamic_cast<const TransportError*>(&error)) return e->errorDescription();
    if (auto* e = dynamic_cast<const DecodingError*>(&error)) return e->errorDescription();
    if (dynamic_cast<const std::bad_alloc*>(&error)) return QStringLiteral("Not enough memory.");
    if (auto* e = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        return QStringLiteral("A file operation failed: %1.").arg(QString::fromStdString(e->code().message()));
    const QString what = QString::fromUtf8(error.what());
    return what.isEmpty() ? QStringLiteral("The operation couldn’t be completed.") : what;
}

QString errorText(std::exception_ptr error) {
    if (!error) return QStringLiteral("The operation couldn’t be completed.");
    try {
        // Rethrowing is the standard way to reach the object behind an exception_ptr. Something
        // thrown that is not a std::exception has no text to read and gets the general sentence.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("The operation couldn’t be completed.");
    }
}

// Only a TransportError of kind cancelled counts. A null pointer, a time-out and any other
// exception type give false.
bool isCancellation(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& e) {
        return e.isCancelled();
    } catch (...) {
        return false;
    }
}

}  // namespace fw

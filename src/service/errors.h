#pragma once
// The error values every layer throws. Each supplies the one line a user sees
// through errorText(); cancellation is its own kind so callers can tell it apart.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace fw {

// A finished sentence for the user, thrown by the engine and the model for their own failures.
class AppError : public std::exception {
public:
    explicit AppError(QString message);
    const QString& message() const { return message_; }
    QString errorDescription() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// Every answer of the service outside 200-299.
class APIError : public std::exception {
public:
    APIError(int status, QString code, QString message, std::optional<int64_t> limit);

    // Never fails: an unreadable error body only loses the code, message and limit.
    static APIError fromResponse(int status, const QByteArray& body);

    int status() const { return status_; }
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    std::optional<int64_t> limit() const { return limit_; }

    QString errorDescription() const;
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    int status_;
    QString code_;
    QString message_;
    std::optional<int64_t> limit_;
    std::string utf8_;
};

// No usable HTTP answer: no connection, a time-out, a cut body, TLS, or a cancellation.
class TransportError : public std::exception {
public:
    enum class Kind {
        cancelled,
        timedOut,
        connectionLost,
        cannotConnect,
        hostNotFound,
        tlsFailure,
        badURL,
        other,
    };

    TransportError(Kind kind, int curlCode = 0, std::string detail = {});

    Kind kind() const { return kind_; }
    int curlCode() const { return curlCode_; }
    bool isCancelled() const { return kind_ == Kind::cancelled; }
    bool isTimeout() const { return kind_ == Kind::timedOut; }

    // One fixed English sentence per kind; never contains a URL, header or token.
    QString errorDescription() const;
    const char* what() const noexcept override { return utf8_.c_str(); }

    static TransportError cancelledError() { return TransportError(Kind::cancelled); }

private:
    Kind kind_;
    int curlCode_;
    std::string utf8_;
};

// A success answer whose body is not the record that was expected.
class DecodingError : public std::runtime_error {
public:
    explicit DecodingError(const std::string& detail) : std::runtime_error(detail) {}
    QString errorDescription() const;
};

// The one-line text of any error.
QString errorText(const std::exception& error);
QString errorText(std::exception_ptr error);

// True when the error is the one cancellation error.
bool isCancellation(std::exception_ptr error);

}  // namespace fw

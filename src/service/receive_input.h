#pragma once
// What the user meant by the text typed or pasted on the Receive screen, or by an opened
// "ferrywell:" URL: a six-character code, a transfer id taken from a link, or nothing usable.

#include <QString>

#include <optional>
#include <utility>

namespace fw {

struct ReceiveTarget {
    enum class Kind { code, transfer };

    Kind kind = Kind::code;
    QString text;

    static ReceiveTarget code(QString digits) { return {Kind::code, std::move(digits)}; }
    static ReceiveTarget transfer(QString id) { return {Kind::transfer, std::move(id)}; }

    bool operator==(const ReceiveTarget&) const = default;
};

// Pure; callable from any thread. Characters are user-perceived characters throughout.
std::optional<ReceiveTarget> parseReceiveInput(const QString& input);

}  // namespace fw

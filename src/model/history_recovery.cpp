#include "model/history_recovery.h"

#include "service/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <optional>

namespace fw {

namespace {

// Finds where one JSON value ends, by the strict grammar. Qt's parser accepts raw NUL
// and other control bytes inside strings; a crash leaves runs of NULs, and a run from
// inside one entry's key to inside the next one's would parse as a single object with
// both entries' keys. Here a raw control byte ends every value it falls into.
class StrictJsonScan {
public:
    explicit StrictJsonScan(QByteArrayView text) : text_(text) {}

    // One past the last byte of the value that begins at from, or none when no
    // complete value begins there. Stops at the first byte that breaks the grammar.
    std::optional<qsizetype> valueEnd(qsizetype from) {
        at_ = from;
        if (!value(0)) return std::nullopt;
        return at_;
    }

    // The text is one value with nothing but layout whitespace around it.
    bool isOneValue() {
        at_ = 0;
        skipSpace();
        if (!value(0)) return false;
        skipSpace();
        return at_ == text_.size();
    }

private:
    // Far deeper than any entry; bounds the recursion on hostile input.
    static constexpr int kMaxDepth = 64;

    QByteArrayView text_;
    qsizetype at_ = 0;

    bool atEnd() const { return at_ >= text_.size(); }
    bool take(char c) {
        if (atEnd() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    void skipSpace() {
        while (!atEnd() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    bool value(int depth) {
        if (atEnd()) return false;
        switch (text_[at_]) {
        case '{': return depth < kMaxDepth && object(depth + 1);
        case '[': return depth < kMaxDepth && array(depth + 1);
        case '"': return string();
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        default: return number();
        }
    }

    // The members of an object or the elements of an array, from its opening bracket
    // to the closing one.
    template <class Item>
    bool items(char close, Item item) {
        ++at_;
        skipSpace();
        if (take(close)) return true;
        do {
            skipSpace();
            if (!item()) return false;
            skipSpace();
        } while (take(','));
        return take(close);
    }
    bool object(int depth) {
        return items('}', [&] {
            if (atEnd() || text_[at_] != '"' || !string()) return false;
            skipSpace();
            if (!take(':')) return false;
            skipSpace();
            return value(depth);
        });
    }
    bool array(int depth) {
        return items(']', [&] { return value(depth); });
    }

    bool string() {
        take('"');
        while (!atEnd()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (atEnd()) return false;
            const char escaped = text_[at_++];
            if (escaped == 'u') {
                for (int i = 0; i < 4; ++i)
                    if (atEnd() || !isHexDigit(text_[at_++])) return false;
            } else if (!QByteArrayView("\"\\/bfnrt").contains(escaped)) {
                return false;
            }
        }
        return false;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    bool digits() {
        const qsizetype start = at_;
        while (!atEnd() && isDigit(text_[at_])) ++at_;
        return at_ > start;
    }

    bool number() {
        take('-');
        if (!take('0') && !digits()) return false;
        if (take('.') && !digits()) return false;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        return true;
    }

    bool word(QByteArrayView literal) {
        if (!text_.sliced(at_).startsWith(literal)) return false;
        at_ += literal.size();
        return true;
    }
};

std::optional<HistoryEntry> entryFrom(const QJsonValue& element) {
    if (!element.isObject()) return std::nullopt;
    try {
        return HistoryEntry::fromJson(element.toObject());
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Every entry that stands intact anywhere in a damaged file, in the file's order. The
// damage may end anywhere: inside a string that holds "{", before the list's opening
// bracket, in place of the commas. So no structure around the entries is trusted:
// each "{" is tried as the start of one complete object that decodes as an entry.
// A "{" inside an accepted entry is not tried again, and a try at a "{" that starts no
// object (one inside a string) fails within a few bytes, so the scan stays close to
// linear in the file's size.
std::vector<HistoryEntry> intactEntries(QByteArrayView text) {
    std::vector<HistoryEntry> entries;
    StrictJsonScan scan(text);
    qsizetype at = text.indexOf('{');
    while (at >= 0) {
        qsizetype next = at + 1;
        if (const std::optional<qsizetype> end = scan.valueEnd(at)) {
            const QJsonDocument object = QJsonDocument::fromJson(text.sliced(at, *end - at).toByteArray());
            if (std::optional<HistoryEntry> entry = entryFrom(object.object())) {
                entries.push_back(std::move(*entry));
                next = *end;
            }
        }
        at = text.indexOf('{', next);
    }
    return entries;
}

}  // namespace

SalvagedHistory salvageHistory(const QByteArray& json) {
    SalvagedHistory result;
    if (StrictJsonScan(json).isOneValue()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        if (error.error == QJsonParseError::NoError) {
            if (!document.isArray()) return result;
            const QJsonArray array = document.array();
            result.whole = true;
            for (const QJsonValue& element : array) {
                if (std::optional<HistoryEntry> entry = entryFrom(element))
                    result.entries.push_back(std::move(*entry));
                else
                    result.whole = false;
            }
            return result;
        }
    }
    result.entries = intactEntries(json);
    return result;
}

}  // namespace fw

#include "model/history_recovery.h"

#include "service/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace fw {

namespace {

// The keys an entry is read by, with the kind of value each takes. An object is decoded
// only when it holds every required key once, with a value of its kind, and no other of
// these keys twice or with another kind: HistoryEntry::fromJson refuses every other
// object, and a key met twice is the mark of two entries run together by damage.
enum class ValueKind : uint8_t { text, number, truth };
struct EntryKey {
    QByteArrayView name;
    ValueKind kind;
    bool required;
};
constexpr std::array<EntryKey, 12> kEntryKeys{{
    {"id", ValueKind::text, true},
    {"code", ValueKind::text, true},
    {"url", ValueKind::text, true},
    {"codeUrl", ValueKind::text, false},
    {"name", ValueKind::text, true},
    {"size", ValueKind::number, true},
    {"ownerToken", ValueKind::text, true},
    {"expiresAt", ValueKind::number, true},
    {"createdAt", ValueKind::number, true},
    {"fileCount", ValueKind::number, false},
    {"toSelf", ValueKind::truth, false},
    {"extended", ValueKind::truth, false},
}};
constexpr uint16_t kRequiredKeys = [] {
    uint16_t mask = 0;
    for (size_t i = 0; i < kEntryKeys.size(); ++i)
        if (kEntryKeys[i].required) mask |= static_cast<uint16_t>(1u << i);
    return mask;
}();
// The longest key text, escapes and all, that can still spell one of the names.
constexpr qsizetype kLongestEscapedKey = 6 * 10 + 2;

enum class Token : uint8_t { text, number, truth, null, container };

bool fits(const EntryKey& key, Token token) {
    if (token == Token::null) return !key.required;
    switch (key.kind) {
    case ValueKind::text: return token == Token::text;
    case ValueKind::number: return token == Token::number;
    case ValueKind::truth: return token == Token::truth;
    }
    return false;
}

// A complete object that may be an entry: where it stands, how deep inside the value the
// scan began at, and its members of the entry's keys (each from the key's opening quote
// to the end of its value).
struct Member {
    qsizetype from;
    qsizetype to;
};
struct Candidate {
    qsizetype start;
    qsizetype end;
    size_t depth;
    size_t item;  // its place among the values directly inside the scan's first container
    size_t firstMember;
    size_t memberCount;
};

// Reads JSON by the strict grammar, in one pass per scan and without recursion, and
// notes every object that may be an entry. Qt's parser accepts raw NUL and other control
// bytes inside strings; a crash leaves runs of NULs, and a run from inside one entry's
// key to inside the next one's would parse as a single object with both entries' keys.
// Here a raw control byte ends every value it falls into. Otherwise it refuses what
// Qt's parser refuses (text that is not UTF-8, numbers beyond a double), so an object it
// completes is one Qt reads.
//
// What a value at a given place is does not depend on what comes before it (how deep it
// stands included: an object is no entry when its own nesting goes deeper than Qt reads,
// wherever it stands), so an object met inside one scan is never scanned again: each scan
// starts only at a "{" that no earlier scan opened, which is a "{" that an earlier scan
// took as text. Each byte is so read about twice at most, once as text and once as
// structure.
class EntryScanner {
public:
    explicit EntryScanner(QByteArrayView text) : text_(text), opened_(static_cast<size_t>(text.size()), false) {}

    // One past the value that begins at from, or none when no complete value begins
    // there.
    std::optional<qsizetype> scan(qsizetype from) {
        stack_.clear();
        bottom_ = 0;
        outer_.clear();
        members_.clear();
        membersDropped_ = 0;
        rootItems_ = 0;
        at_ = from;
        if (!value()) return std::nullopt;
        return at_;
    }

    bool opened(qsizetype at) const { return opened_[static_cast<size_t>(at)]; }
    // The values directly inside the container the last scan began at.
    size_t rootItems() const { return rootItems_; }
    std::vector<Candidate>& candidates() { return candidates_; }
    Member member(size_t i) const { return candidateMembers_[i]; }

private:
    struct Level {
        qsizetype start;
        size_t firstMember;  // counted from the scan's first member, dropped ones included
        uint16_t seen = 0;  // entry keys met, by their place in kEntryKeys
        bool object = false;
        bool spoiled = false;  // an entry key met twice, or with a value of another kind
        int8_t pendingKey = -1;  // the entry key whose value comes next
    };

    enum class Next : uint8_t { value, valueOrEnd, key, keyOrEnd, colon, separator };

    // As deep as Qt's parser reads (it refuses a sound file nested deeper). A container
    // that holds more levels than that is no entry, nor is anything around it: it is
    // dropped from the open levels, the entries inside it still found, and only the kind
    // of bracket that closes it is kept, which bounds the memory a hostile file can ask
    // for to a bit per level.
    static constexpr size_t kMaxDepth = 1024;

    QByteArrayView text_;
    std::vector<bool> opened_;
    // The open levels that may still hold an entry are stack_'s from bottom_ on, innermost
    // last; those below bottom_ are dropped ones not yet let go of.
    std::vector<Level> stack_;
    size_t bottom_ = 0;
    std::vector<bool> outer_;  // the open levels dropped around them, outermost first: whether each is an object
    // The entry keys' members of the open objects, innermost last: members_[i] is the scan's
    // (membersDropped_ + i)th member, those of dropped objects let go of with them.
    std::vector<Member> members_;
    size_t membersDropped_ = 0;
    std::vector<Candidate> candidates_;
    std::vector<Member> candidateMembers_;
    size_t rootItems_ = 0;
    qsizetype at_ = 0;

    size_t liveLevels() const { return stack_.size() - bottom_; }
    size_t depth() const { return outer_.size() + liveLevels(); }
    bool insideObject() const { return liveLevels() == 0 ? outer_.back() : stack_.back().object; }
    size_t memberEnd() const { return membersDropped_ + members_.size(); }

    bool atEnd() const { return at_ >= text_.size(); }
    char current() const { return text_[at_]; }
    void skipSpace() {
        while (!atEnd() && (current() == ' ' || current() == '\t' || current() == '\n' || current() == '\r')) ++at_;
    }

    // The whole value at at_, containers and all; false at the first byte that breaks
    // the grammar.
    bool value() {
        Next next = Next::value;
        for (;;) {
            skipSpace();
            if (atEnd()) return false;
            const char c = current();
            switch (next) {
            case Next::valueOrEnd:
                if (c == ']') {
                    if (close()) return true;
                    next = Next::separator;
                    continue;
                }
                [[fallthrough]];
            case Next::value: {
                if (c == '{' || c == '[') {
                    if (!open(c == '{')) return false;
                    next = c == '{' ? Next::keyOrEnd : Next::valueOrEnd;
                    continue;
                }
                std::optional<Token> token = primitive();
                if (!token) return false;
                if (depth() == 0) return true;
                valueEnded(*token);
                next = Next::separator;
                continue;
            }
            case Next::keyOrEnd:
                if (c == '}') {
                    if (close()) return true;
                    next = Next::separator;
                    continue;
                }
                [[fallthrough]];
            case Next::key:
                if (c != '"' || !key()) return false;
                next = Next::colon;
                continue;
            case Next::colon:
                if (c != ':') return false;
                ++at_;
                next = Next::value;
                continue;
            case Next::separator: {
                const bool object = insideObject();
                if (c == ',') {
                    ++at_;
                    next = object ? Next::key : Next::value;
                    continue;
                }
                if (c != (object ? '}' : ']')) return false;
                if (close()) return true;
                continue;
            }
            }
        }
    }

    bool open(bool object) {
        if (liveLevels() == kMaxDepth) dropOutermost();
        if (object) opened_[static_cast<size_t>(at_)] = true;
        Level level{at_, memberEnd()};
        level.object = object;
        stack_.push_back(level);
        ++at_;
        return true;
    }

    void dropOutermost() {
        outer_.push_back(stack_[bottom_++].object);
        if (bottom_ < kMaxDepth) return;
        // What is dropped is let go of once in a while, at a cost of a level each.
        stack_.erase(stack_.begin(), stack_.begin() + static_cast<std::ptrdiff_t>(bottom_));
        bottom_ = 0;
        const size_t firstKept = stack_.front().firstMember;
        members_.erase(members_.begin(), members_.begin() + static_cast<std::ptrdiff_t>(firstKept - membersDropped_));
        membersDropped_ = firstKept;
    }

    // Ends the innermost container at its closing bracket; true when it was the
    // outermost one.
    bool close() {
        ++at_;
        if (liveLevels() == 0) {
            outer_.pop_back();
        } else {
            const Level level = stack_.back();
            const auto first = members_.begin() + static_cast<std::ptrdiff_t>(level.firstMember - membersDropped_);
            if (level.object && !level.spoiled && (level.seen & kRequiredKeys) == kRequiredKeys) {
                candidates_.push_back({level.start, at_, depth() - 1, rootItems_, candidateMembers_.size(),
                                       memberEnd() - level.firstMember});
                candidateMembers_.insert(candidateMembers_.end(), first, members_.end());
            }
            members_.erase(first, members_.end());
            stack_.pop_back();
        }
        if (depth() == 0) return true;
        valueEnded(Token::container);
        return false;
    }

    void valueEnded(Token token) {
        if (depth() == 1) ++rootItems_;
        if (liveLevels() == 0) return;  // inside a dropped level: no entry
        Level& level = stack_.back();
        if (!level.object || level.pendingKey < 0) return;
        if (level.spoiled || !fits(kEntryKeys[static_cast<size_t>(level.pendingKey)], token))
            level.spoiled = true;
        else
            members_.back().to = at_;
        level.pendingKey = -1;
    }

    bool key() {
        const qsizetype start = at_;
        bool escaped = false;
        if (!string(&escaped)) return false;
        if (liveLevels() == 0) return true;  // a key of a dropped object
        Level& level = stack_.back();
        const int found = entryKey(text_.sliced(start + 1, at_ - start - 2), escaped);
        level.pendingKey = static_cast<int8_t>(found);
        if (found < 0) return true;
        const auto bit = static_cast<uint16_t>(1u << found);
        if (level.seen & bit) level.spoiled = true;
        level.seen |= bit;
        if (!level.spoiled) members_.push_back({start, at_});
        return true;
    }

    // The place in kEntryKeys of the key spelled by raw (a string's text between its
    // quotes), or -1.
    static int entryKey(QByteArrayView raw, bool escaped) {
        if (!escaped) return placeOf(raw);
        if (raw.size() > kLongestEscapedKey) return -1;
        // The names are plain ASCII: an escape that stands for anything else spells
        // none of them.
        std::array<char, kLongestEscapedKey> name{};
        qsizetype length = 0;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            if (c == '\\') {
                const char escape = raw[++i];
                if (escape == 'u') {
                    const int code = QByteArrayView(raw.sliced(i + 1, 4)).toInt(nullptr, 16);
                    if (code <= 0 || code >= 0x80) return -1;
                    c = static_cast<char>(code);
                    i += 4;
                } else {
                    // The rest stand for control characters, which no name holds.
                    c = escape == '"' || escape == '\\' || escape == '/' ? escape : '\0';
                }
            }
            name[static_cast<size_t>(length++)] = c;
        }
        return placeOf(QByteArrayView(name.data(), length));
    }
    static int placeOf(QByteArrayView name) {
        for (size_t i = 0; i < kEntryKeys.size(); ++i)
            if (kEntryKeys[i].name == name) return static_cast<int>(i);
        return -1;
    }

    std::optional<Token> primitive() {
        switch (current()) {
        case '"': return string(nullptr) ? std::optional(Token::text) : std::nullopt;
        case 't': return word("true") ? std::optional(Token::truth) : std::nullopt;
        case 'f': return word("false") ? std::optional(Token::truth) : std::nullopt;
        case 'n': return word("null") ? std::optional(Token::null) : std::nullopt;
        default: return number() ? std::optional(Token::number) : std::nullopt;
        }
    }

    bool string(bool* escaped) {
        ++at_;
        while (!atEnd()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!utf8Character()) return false;
                continue;
            }
            ++at_;
            if (c != '\\') continue;
            if (escaped) *escaped = true;
            if (atEnd()) return false;
            const char escape = text_[at_++];
            if (escape == 'u') {
                for (int i = 0; i < 4; ++i)
                    if (atEnd() || !isHexDigit(text_[at_++])) return false;
            } else if (!QByteArrayView("\"\\/bfnrt").contains(escape)) {
                return false;
            }
        }
        return false;
    }

    // One character of two to four bytes, by the strict rules Qt's parser keeps too: no
    // overlong forms, no surrogates, nothing past U+10FFFF.
    bool utf8Character() {
        const auto lead = static_cast<unsigned char>(text_[at_]);
        int following = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        ++at_;
        for (int i = 0; i < following; ++i, ++at_) {
            if (atEnd()) return false;
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c < low || c > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    bool take(char c) {
        if (atEnd() || current() != c) return false;
        ++at_;
        return true;
    }
    bool digits() {
        const qsizetype start = at_;
        while (!atEnd() && isDigit(current())) ++at_;
        return at_ > start;
    }

    bool number() {
        const qsizetype start = at_;
        take('-');
        if (!take('0') && !digits()) return false;
        bool plain = true;
        if (take('.')) {
            plain = false;
            if (!digits()) return false;
        }
        if (take('e') || take('E')) {
            plain = false;
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        // Qt refuses a number that a double cannot hold (1e400, 1e-400): so is it here.
        // Up to 15 digits without a fraction or an exponent always fit.
        if (plain && at_ - start <= 15) return true;
        bool fitsDouble = false;
        (void)text_.sliced(start, at_ - start).toDouble(&fitsDouble);
        return fitsDouble;
    }

    bool word(QByteArrayView literal) {
        if (!text_.sliced(at_).startsWith(literal)) return false;
        at_ += literal.size();
        return true;
    }
};

bool isWholeWhereGiven(const QJsonObject& object, QLatin1String key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return true;
    // toInteger answers its default for a number that is not whole or not in range.
    return value.toInteger(0) == value.toInteger(1);
}

std::optional<HistoryEntry> entryFrom(const QJsonObject& object) {
    if (!isWholeWhereGiven(object, QLatin1String("size")) || !isWholeWhereGiven(object, QLatin1String("fileCount")))
        return std::nullopt;
    try {
        return HistoryEntry::fromJson(object);
    } catch (const DecodingError&) {
        return std::nullopt;  // the scan admits only what decodes; this is a safety net
    }
}

// The entry a candidate holds, or none. Only its members of the entry's keys are read
// (the others are ignored by an entry anyway), so reading costs what the members are,
// however much an object holds besides. Nothing is thrown for an object that is no entry.
std::optional<HistoryEntry> decodeCandidate(QByteArrayView text, EntryScanner& scanner, const Candidate& candidate,
                                            QByteArray& buffer) {
    buffer.clear();
    buffer.append('{');
    for (size_t i = 0; i < candidate.memberCount; ++i) {
        const Member member = scanner.member(candidate.firstMember + i);
        if (i > 0) buffer.append(',');
        buffer.append(text.sliced(member.from, member.to - member.from));
    }
    buffer.append('}');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(buffer, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return entryFrom(document.object());
}

bool isLayoutSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

qsizetype skipLayoutSpace(QByteArrayView text, qsizetype at) {
    while (at < text.size() && isLayoutSpace(text[at])) ++at;
    return at;
}

// The entries of a whole file: one list with nothing but layout whitespace around it,
// each of whose elements is an entry. None for any other file, also one that is sound
// JSON: its entries may stand at any depth, and are looked for as in a damaged one.
std::optional<std::vector<HistoryEntry>> readWholeList(const QByteArray& text, EntryScanner& scanner,
                                                       QByteArray& buffer) {
    const qsizetype start = skipLayoutSpace(text, 0);
    if (start >= text.size() || text[start] != '[') return std::nullopt;
    const std::optional<qsizetype> end = scanner.scan(start);
    if (!end || skipLayoutSpace(text, *end) != text.size()) return std::nullopt;
    // The elements close in their order, before the list does.
    std::vector<const Candidate*> elements;
    for (const Candidate& candidate : scanner.candidates())
        if (candidate.depth == 1) elements.push_back(&candidate);
    if (elements.size() != scanner.rootItems()) return std::nullopt;
    std::vector<HistoryEntry> entries;
    // Qt reads the list in one go, which is cheapest. Qt refuses lists nested deeper
    // than it reads: then each element alone.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    const bool readByQt = error.error == QJsonParseError::NoError && document.isArray() &&
                          static_cast<size_t>(document.array().size()) == scanner.rootItems();
    const QJsonArray list = readByQt ? document.array() : QJsonArray();
    for (const Candidate* element : elements) {
        std::optional<HistoryEntry> entry = readByQt
                                                ? entryFrom(list.at(static_cast<qsizetype>(element->item)).toObject())
                                                : decodeCandidate(text, scanner, *element, buffer);
        if (!entry) return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// Every entry that stands intact anywhere in a damaged file, in the file's order. The
// damage may end anywhere: inside a string that holds "{", before the list's opening
// bracket, in place of the commas; and a file that is sound JSON but no list of entries
// holds them somewhere inside, at any depth. So no structure around the entries is
// trusted: each "{" is
// taken as the start of one complete object that may be an entry, and the first one that
// decodes is kept, with nothing inside it tried again.
std::vector<HistoryEntry> intactEntries(QByteArrayView text, EntryScanner& scanner, QByteArray& buffer) {
    for (qsizetype at = text.indexOf('{'); at >= 0; at = text.indexOf('{', at + 1))
        if (!scanner.opened(at)) scanner.scan(at);
    std::vector<Candidate>& candidates = scanner.candidates();
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.start < b.start; });
    std::vector<HistoryEntry> entries;
    qsizetype keptUpTo = 0;
    for (const Candidate& candidate : candidates) {
        if (candidate.start < keptUpTo) continue;
        if (std::optional<HistoryEntry> entry = decodeCandidate(text, scanner, candidate, buffer)) {
            entries.push_back(std::move(*entry));
            keptUpTo = candidate.end;
        }
    }
    return entries;
}

}  // namespace

SalvagedHistory salvageHistory(const QByteArray& json) {
    EntryScanner scanner(json);
    QByteArray buffer;
    if (std::optional<std::vector<HistoryEntry>> list = readWholeList(json, scanner, buffer))
        return {std::move(*list), true};
    // What the reading as a list found stays found: the scan below does not go over it
    // again.
    return {intactEntries(json, scanner, buffer), false};
}

}  // namespace fw

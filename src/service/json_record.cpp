/*
 * Reads and writes protocol records strictly on top of Qt's JSON types. parseJsonObject turns a
 * body into an object, and a record's fromJson then pulls fields through JsonReader, where
 * required or optional settles presence and an as... method checks the type. The first problem
 * throws DecodingError, so no half-read record gets out. JsonWriter works the other way and passes
 * text through jsonSafeText before inserting it.
 */
#include "service/json_record.h"

#include <QJsonParseError>

#include <string>
#include <string_view>

namespace fw {

// The text has the form "TransferMeta.id: missing".
void JsonReader::fail(const char* key, const char* problem) const {
    throw DecodingError(std::string(record_) + "." + key + ": " + problem);
}

QJsonValue JsonReader::required(const char* key) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    // Qt answers Undefined for a key that isn't there and Null for a literal null, which lets the
    // two failures be told apart.
    if (value.isUndefined()) fail(key, "missing");
    if (value.isNull()) fail(key, "null");
    return value;
}

std::optional<QJsonValue> JsonReader::optional(const char* key) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return value;
}

QString JsonReader::asString(const QJsonValue& value, const char* key) const {
    if (!value.isString()) fail(key, "not a string");
    return value.toString();
}

int64_t JsonReader::asInteger(const QJsonValue& value, const char* key) const {
    if (!value.isDouble()) fail(key, "not a number");
    // toInteger answers its default for a number that is not whole or not in range, so two
    // different defaults agree only on a true signed 64-bit integer.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    // For 2.5 the calls give 0 and 1, so the value is refused. For 1 both give 1, so a number
    // equal to one of the defaults still passes.
    if (a != b) fail(key, "not a signed 64-bit integer");
    return a;
}

// Whole numbers pass here too, because Qt reports the type Double for every JSON number.
double JsonReader::asNumber(const QJsonValue& value, const char* key) const {
    if (!value.isDouble()) fail(key, "not a number");
    return value.toDouble();
}

bool JsonReader::asBool(const QJsonValue& value, const char* key) const {
    if (!value.isBool()) fail(key, "not a boolean");
    return value.toBool();
}

QJsonObject JsonReader::asObject(const QJsonValue& value, const char* key) const {
    if (!value.isObject()) fail(key, "not an object");
    return value.toObject();
}

QJsonArray JsonReader::asArray(const QJsonValue& value, const char* key) const {
    if (!value.isArray()) fail(key, "not an array");
    return value.toArray();
}

std::vector<int64_t> JsonReader::asIntegers(const QJsonValue& value, const char* key) const {
    const QJsonArray array = asArray(value, key);
    std::vector<int64_t> out;
    out.reserve(static_cast<size_t>(array.size()));
    // One bad element fails the whole array, and the message names the array's key, not the
    // position.
    for (const QJsonValue& element : array) out.push_back(asInteger(element, key));
    return out;
}

std::map<QString, QString> JsonReader::asStringMap(const QJsonValue& value, const char* key) const {
    const QJsonObject object = asObject(value, key);
    std::map<QString, QString> out;
    // A null inside the map is not treated as absent: it is not a string, so it fails the record.
    for (auto it = object.begin(); it != object.end(); ++it) out.emplace(it.key(), asString(it.value(), key));
    return out;
}

QString JsonReader::requiredString(const char* key) const { return asString(required(key), key); }
std::optional<QString> JsonReader::optionalString(const char* key) const {
    const auto value = optional(key);
    return value ? std::optional(asString(*value, key)) : std::nullopt;
}

int64_t JsonReader::requiredInteger(const char* key) const { return asInteger(required(key), key); }
std::optional<int64_t> JsonReader::optionalInteger(const char* key) const {
    const auto value = optional(key);
    return value ? std::optional(asInteger(*value, key)) : std::nullopt;
}

double JsonReader::requiredNumber(const char* key) const { return asNumber(required(key), key); }
std::optional<double> JsonReader::optionalNumber(const char* key) const {
    const auto value = optional(key);
    return value ? std::optional(asNumber(*value, key)) : std::nullopt;
}

bool JsonReader::requiredBool(const char* key) const { return asBool(required(key), key); }
std::optional<bool> JsonReader::optionalBool(const char* key) const {
    const auto value = optional(key);
    return value ? std::optional(asBool(*value, key)) : std::nullopt;
}

std::vector<int64_t> JsonReader::requiredIntegers(const char* key) const { return asIntegers(required(key), key); }
std::optional<std::vector<int64_t>> JsonReader::optionalIntegers(const char* key) const {
    const auto value = optional(key);
    return value ? std::optional(asIntegers(*value, key)) : std::nullopt;
}

std::map<QString, QString> JsonReader::requiredStringMap(const char* key) const {
    return asStringMap(required(key), key);
}
std::optional<std::map<QString, QString>> JsonReader::optionalStringMap(const char* key) const {
    const auto value = optional(key);
    return value ? std::optional(asStringMap(*value, key)) : std::nullopt;
}

QString jsonSafeText(const QString& text) {
    // Well-formed text, the usual case, returns without being rebuilt.
    if (text.isValidUtf16()) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper pair is copied as a whole, and the extra ++i keeps its second half from being
        // taken for a lone surrogate. For high, high, low the first unit becomes U+FFFD and the
        // other two are kept as a pair.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (c.isSurrogate()) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            out.append(c);
        }
    }
    return out;
}

void JsonWriter::putString(const char* key, const QString& value) {
    object_.insert(QLatin1String(key), jsonSafeText(value));
}

void JsonWriter::putInteger(const char* key, int64_t value) {
    // Where int64_t is long rather than long long, QJsonValue has no exact constructor for it and
    // the call would be ambiguous without the cast.
    object_.insert(QLatin1String(key), static_cast<qint64>(value));
}

void JsonWriter::putNumber(const char* key, double value) { object_.insert(QLatin1String(key), value); }

void JsonWriter::putBool(const char* key, bool value) { object_.insert(QLatin1String(key), value); }

void JsonWriter::putIntegers(const char* key, const std::vector<int64_t>& values) {
    QJsonArray array;
    for (const int64_t value : values) array.append(static_cast<qint64>(value));
    object_.insert(QLatin1String(key), array);
}

void JsonWriter::putStringMap(const char* key, const std::map<QString, QString>& values) {
    QJsonObject object;
    for (const auto& [name, value] : values) object.insert(jsonSafeText(name), jsonSafeText(value));
    object_.insert(QLatin1String(key), object);
}

namespace {

// Qt's parser rounds a negative literal just below the 64-bit range (down to about
// -9223372036854776832) to -2^63 and then keeps it as the integer INT64_MIN, so the
// reader can no longer tell it from a true INT64_MIN. Such literals are found in the text.
bool holdsNegativeNumberBelowInt64(const QByteArray& body) {
    static constexpr std::string_view kMinMagnitude = "9223372036854775808";
    bool inString = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            // Skipping the byte after a backslash keeps an escaped quote from ending the string
            // early.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-') continue;
        qsizetype end = i + 1;
        while (end < body.size() && body[end] >= '0' && body[end] <= '9') ++end;
        const std::string_view digits(body.constData() + i + 1, static_cast<size_t>(end - i - 1));
        // Set when the fraction has a non-zero digit. It matters only at the exact limit:
        // -9223372036854775808.0 equals the minimum and passes, while -9223372036854775808.5 lies
        // below it.
        bool fractionBeyond = false;
        if (end < body.size() && body[end] == '.') {
            qsizetype f = end + 1;
            for (; f < body.size() && body[f] >= '0' && body[f] <= '9'; ++f)
                if (body[f] != '0') fractionBeyond = true;
            if (f < body.size() && (body[f] == 'e' || body[f] == 'E')) continue;  // left to Qt
        } else if (end < body.size() && (body[end] == 'e' || body[end] == 'E')) {
            continue;
        }
        // JSON allows no leading zeros, so more digits means a larger magnitude, and digits of
        // equal length compare as text in numeric order. -9223372036854775809 has 19 digits and
        // differs in the last, 9 against 8, so it is reported.
        if (digits.size() > kMinMagnitude.size()) return true;
        if (digits.size() == kMinMagnitude.size() && (digits > kMinMagnitude || (digits == kMinMagnitude && fractionBeyond)))
            return true;
        // The loop's ++i then lands on the first byte after the integer digits, so a quote or
        // another number there is not missed.
        i = end - 1;
    }
    return false;
}

}  // namespace

QJsonObject parseJsonObject(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        throw DecodingError("the body is not JSON: " + error.errorString().toStdString());
    }
    if (!document.isObject()) throw DecodingError("the body is not a JSON object");
    // This must follow the parse, since the scan depends on valid JSON. It covers the whole body,
    // so such a number is refused even under a key that no record reads.
    if (holdsNegativeNumberBelowInt64(body)) throw DecodingError("a number is below the signed 64-bit range");
    return document.object();
}

}  // namespace fw

#pragma once
// The one strict way every JSON record of the protocol is read and written.
//
// Reading: a required key that is missing or null, or any key whose value has the wrong
// type, fails the whole record with DecodingError; an optional key that is missing or null
// is absent; keys the record does not name are ignored. Integers are signed 64-bit and must
// be whole (Qt holds every JSON number as a double, so 2.5 has to be refused here).
// Writing: an absent optional leaves its key out; null is never written.
//
// Text: a body that is not valid UTF-8 fails to parse (Qt's parser refuses it), and a
// QString made from UTF-8 elsewhere already has bad bytes replaced. The one way a QString
// can still hold text that is not Unicode is a lone surrogate; the writer replaces those
// with U+FFFD so that a request body is always valid UTF-8 JSON.

#include "service/errors.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace fw {

class JsonReader {
public:
    // record names the record in error messages ("TransferMeta"); values never appear there.
    JsonReader(const QJsonObject& object, const char* record) : object_(object), record_(record) {}

    QString requiredString(const char* key) const;
    std::optional<QString> optionalString(const char* key) const;

    int64_t requiredInteger(const char* key) const;
    std::optional<int64_t> optionalInteger(const char* key) const;

    double requiredNumber(const char* key) const;
    std::optional<double> optionalNumber(const char* key) const;

    bool requiredBool(const char* key) const;
    std::optional<bool> optionalBool(const char* key) const;

    std::vector<int64_t> requiredIntegers(const char* key) const;
    std::optional<std::vector<int64_t>> optionalIntegers(const char* key) const;

    std::map<QString, QString> requiredStringMap(const char* key) const;
    std::optional<std::map<QString, QString>> optionalStringMap(const char* key) const;

    template <class T>
    T requiredRecord(const char* key) const {
        return T::fromJson(asObject(required(key), key));
    }
    template <class T>
    std::optional<T> optionalRecord(const char* key) const {
        const std::optional<QJsonValue> value = optional(key);
        if (!value) return std::nullopt;
        return T::fromJson(asObject(*value, key));
    }

    template <class T>
    std::vector<T> requiredRecords(const char* key) const {
        return recordsOf<T>(asArray(required(key), key), key);
    }
    template <class T>
    std::optional<std::vector<T>> optionalRecords(const char* key) const {
        const std::optional<QJsonValue> value = optional(key);
        if (!value) return std::nullopt;
        return recordsOf<T>(asArray(*value, key), key);
    }

private:
    QJsonValue required(const char* key) const;
    std::optional<QJsonValue> optional(const char* key) const;

    QString asString(const QJsonValue& value, const char* key) const;
    int64_t asInteger(const QJsonValue& value, const char* key) const;
    double asNumber(const QJsonValue& value, const char* key) const;
    bool asBool(const QJsonValue& value, const char* key) const;
    QJsonObject asObject(const QJsonValue& value, const char* key) const;
    QJsonArray asArray(const QJsonValue& value, const char* key) const;
    std::vector<int64_t> asIntegers(const QJsonValue& value, const char* key) const;
    std::map<QString, QString> asStringMap(const QJsonValue& value, const char* key) const;

    template <class T>
    std::vector<T> recordsOf(const QJsonArray& array, const char* key) const {
        std::vector<T> out;
        out.reserve(static_cast<size_t>(array.size()));
        for (const QJsonValue& element : array) out.push_back(T::fromJson(asObject(element, key)));
        return out;
    }

    [[noreturn]] void fail(const char* key, const char* problem) const;

    QJsonObject object_;
    const char* record_;
};

class JsonWriter {
public:
    void putString(const char* key, const QString& value);
    void putString(const char* key, const std::optional<QString>& value) {
        if (value) putString(key, *value);
    }

    void putInteger(const char* key, int64_t value);
    void putInteger(const char* key, const std::optional<int64_t>& value) {
        if (value) putInteger(key, *value);
    }

    void putNumber(const char* key, double value);
    void putNumber(const char* key, const std::optional<double>& value) {
        if (value) putNumber(key, *value);
    }

    void putBool(const char* key, bool value);
    void putBool(const char* key, const std::optional<bool>& value) {
        if (value) putBool(key, *value);
    }

    void putIntegers(const char* key, const std::vector<int64_t>& values);
    void putIntegers(const char* key, const std::optional<std::vector<int64_t>>& values) {
        if (values) putIntegers(key, *values);
    }

    void putStringMap(const char* key, const std::map<QString, QString>& values);
    void putStringMap(const char* key, const std::optional<std::map<QString, QString>>& values) {
        if (values) putStringMap(key, *values);
    }

    template <class T>
    void putRecord(const char* key, const T& record) {
        object_.insert(QLatin1String(key), record.toJson());
    }
    template <class T>
    void putRecord(const char* key, const std::optional<T>& record) {
        if (record) putRecord(key, *record);
    }

    template <class T>
    void putRecords(const char* key, const std::vector<T>& records) {
        QJsonArray array;
        for (const T& record : records) array.append(record.toJson());
        object_.insert(QLatin1String(key), array);
    }
    template <class T>
    void putRecords(const char* key, const std::optional<std::vector<T>>& records) {
        if (records) putRecords(key, *records);
    }

    const QJsonObject& object() const { return object_; }

private:
    QJsonObject object_;
};

// Text as it may go into JSON: lone surrogates become U+FFFD, everything else unchanged.
QString jsonSafeText(const QString& text);

// The body as one JSON object; anything else (empty, not JSON, not UTF-8, an array) throws
// DecodingError.
QJsonObject parseJsonObject(const QByteArray& body);

template <class T>
T decodeRecord(const QByteArray& body) {
    return T::fromJson(parseJsonObject(body));
}

template <class T>
QByteArray encodeRecord(const T& record) {
    return QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact);
}

}  // namespace fw

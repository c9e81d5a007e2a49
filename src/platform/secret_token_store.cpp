#include "platform/secret_token_store.h"

#include <QByteArray>

#include <utility>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace fw {

namespace {

constexpr const char* serviceAttribute = "service";
constexpr const char* accountAttribute = "account";
constexpr const char* serviceName = "com.quorvex.ferrywell.desktop";
constexpr const char* accountName = "ferrywell-token";
constexpr const char* itemLabel = "Ferrywell sign-in";

// No schema name is checked on lookup, so an item made by any program with the same two
// attributes is the same item.
const SecretSchema* tokenSchema() {
    static const SecretSchema schema = {
        "com.quorvex.ferrywell.desktop.Token",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {serviceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {accountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

GHashTable* tokenAttributes() {
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>(serviceAttribute), const_cast<char*>(serviceName));
    g_hash_table_insert(attributes, const_cast<char*>(accountAttribute), const_cast<char*>(accountName));
    return attributes;
}

void deleteItems() {
    GHashTable* attributes = tokenAttributes();
    GError* error = nullptr;
    // Clears every matching item; a missing one, or a failure, is not the caller's concern.
    secret_password_clearv_sync(tokenSchema(), attributes, nullptr, &error);
    if (error) g_error_free(error);
    g_hash_table_unref(attributes);
}

bool addItem(const QByteArray& bytes) {
    SecretValue* value = secret_value_new(bytes.constData(), bytes.size(), "text/plain");
    GHashTable* attributes = tokenAttributes();
    GError* error = nullptr;
    const gboolean stored = secret_password_storev_binary_sync(tokenSchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                               itemLabel, value, nullptr, &error);
    if (error) g_error_free(error);
    g_hash_table_unref(attributes);
    secret_value_unref(value);
    return stored && !error;
}

std::optional<QString> lookup() {
    GHashTable* attributes = tokenAttributes();
    GError* error = nullptr;
    SecretValue* value = secret_password_lookupv_binary_sync(tokenSchema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) g_error_free(error);
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    const QByteArrayView data(bytes, static_cast<qsizetype>(length));
    // Bytes that are not UTF-8 (an incomplete last sequence included) are no token.
    const std::optional<QString> token = data.isValidUtf8() ? std::optional<QString>(QString::fromUtf8(data)) : std::nullopt;
    secret_value_unref(value);
    return token;
}

}  // namespace

SecretTokenStore::SecretTokenStore(std::chrono::milliseconds bound) : bound_(bound), worker_(bound) {}

bool SecretTokenStore::waitUntilIdle(std::chrono::milliseconds bound) { return worker_.drain(bound); }

void SecretTokenStore::readAhead() { ahead_ = worker_.submit<std::optional<QString>>([] { return lookup(); }); }

std::optional<QString> SecretTokenStore::load() {
    // The bound counts from this call, as for a lookup queued now.
    if (std::optional<std::shared_future<std::optional<QString>>> ahead = std::exchange(ahead_, std::nullopt))
        return SerialWorker::waitFor(*ahead, bound_).value_or(std::nullopt);
    return worker_.run<std::optional<QString>>(bound_, [] { return lookup(); }).value_or(std::nullopt);
}

bool SecretTokenStore::save(const QString& token) {
    ahead_.reset();  // it may have read what this replaces
    const QByteArray bytes = token.toUtf8();
    // Delete and add are one queued call, so nothing runs between them.
    return worker_.run<bool>(bound_, [bytes] {
                       deleteItems();
                       return addItem(bytes);
                   })
        .value_or(false);
}

void SecretTokenStore::remove() {
    ahead_.reset();
    (void)worker_.run<bool>(bound_, [] {
        deleteItems();
        return true;
    });
}

}  // namespace fw

#include "platform/secret_token_store.h"

#include <QByteArray>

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

bool addItem(const QByteArray& bytes, const char* contentType) {
    SecretValue* value = secret_value_new(bytes.constData(), bytes.size(), contentType);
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

int countItems() {
    GHashTable* attributes = tokenAttributes();
    GError* error = nullptr;
    GList* items = secret_password_searchv_sync(tokenSchema(), attributes, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) g_error_free(error);
    const int count = static_cast<int>(g_list_length(items));
    g_list_free_full(items, g_object_unref);
    return count;
}

}  // namespace

SecretTokenStore::SecretTokenStore(std::chrono::milliseconds bound) : bound_(bound), worker_(bound) {}

bool SecretTokenStore::waitUntilIdle(std::chrono::milliseconds bound) { return worker_.drain(bound); }

std::optional<QString> SecretTokenStore::load() {
    return worker_.run<std::optional<QString>>(bound_, [] { return lookup(); }).value_or(std::nullopt);
}

bool SecretTokenStore::save(const QString& token) {
    const QByteArray bytes = token.toUtf8();
    // Delete and add are one queued call, so nothing runs between them.
    return worker_.run<bool>(bound_, [bytes] {
                       deleteItems();
                       return addItem(bytes, "text/plain");
                   })
        .value_or(false);
}

void SecretTokenStore::remove() {
    (void)worker_.run<bool>(bound_, [] {
        deleteItems();
        return true;
    });
}

bool SecretTokenStore::storeBytesForTest(const QByteArray& bytes) {
    return worker_.run<bool>(bound_, [bytes] {
                       deleteItems();
                       return addItem(bytes, "application/octet-stream");
                   })
        .value_or(false);
}

int SecretTokenStore::itemCountForTest() {
    return worker_.run<int>(bound_, [] { return countItems(); }).value_or(-1);
}

}  // namespace fw

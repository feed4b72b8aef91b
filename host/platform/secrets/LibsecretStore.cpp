/*
 * Keeps password items in the desktop keyring through libsecret's synchronous calls, so the
 * calling thread waits for the service's answer. Each operation starts from an attribute table:
 * reads and listings pass it to one shared search, while writes and removals hand it straight to
 * libsecret. The C objects that come back go into owning pointers, so early returns free them too.
 * A GError is turned into a SecretStoreFailure, and nothing is kept from one call to the next.
 */
#include "host/platform/secrets/LibsecretStore.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <memory>

namespace corvane {

namespace {

constexpr const char* serviceAttribute = "service";
constexpr const char* accountAttribute = "account";

// unique_ptr skips its deleter for a null pointer, so an error that was never set can be wrapped
// as well.
struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
// Frees the list's cells and drops one reference on each item, so an item pointer taken from the
// list is good only while the list lives.
struct ItemListDeleter {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
struct SecretValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

using ErrorPointer = std::unique_ptr<GError, GErrorDeleter>;
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;
using ItemList = std::unique_ptr<GList, ItemListDeleter>;
using ValuePointer = std::unique_ptr<SecretValue, SecretValueDeleter>;

// The search attributes of a service's items, or of one item when an account is given.
Attributes attributesOf(std::string_view service, const std::string_view* account = nullptr) {
    // The table owns its keys and values and releases them with g_free, which is why both are
    // inserted as GLib copies, even the constant keys.
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(attributes.get(), g_strdup(serviceAttribute), g_strndup(service.data(), service.size()));
    if (account) {
        g_hash_table_insert(attributes.get(), g_strdup(accountAttribute), g_strndup(account->data(), account->size()));
    }
    return attributes;
}

// Needs a non-null error. The message is copied, so the failure outlives the GError.
SecretStoreFailure failureFrom(const ErrorPointer& error) { return {error->code, error->message}; }

// Every item matching the attributes, unlocked (the keyring may ask the user to unlock it).
std::expected<ItemList, SecretStoreFailure> search(GHashTable* attributes, bool loadSecrets) {
    GError* rawError = nullptr;
    // Without SECRET_SEARCH_ALL libsecret returns just the first match, and a listing would show
    // one account at most. Secrets are loaded on request, since a listing needs the attributes
    // alone.
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                      (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
    ItemList items(secret_service_search_sync(nullptr, nullptr, attributes, flags, nullptr, &rawError));
    ErrorPointer error(rawError);
    // An empty GList is a null pointer, so the error, not the list, tells a failed search from one
    // that matched nothing.
    if (error) return std::unexpected(failureFrom(error));
    return items;
}

}  // namespace

std::expected<std::optional<std::string>, SecretStoreFailure> LibsecretStore::read(std::string_view service,
                                                                                   std::string_view account) {
    auto items = search(attributesOf(service, &account).get(), true);
    if (!items) return std::unexpected(std::move(items.error()));
    if (!*items) return std::nullopt;
    // Items written by other tools may repeat an account; the latest one holds the value.
    SecretItem* latest = nullptr;
    for (GList* entry = items->get(); entry; entry = entry->next) {
        auto* item = static_cast<SecretItem*>(entry->data);
        // The strict comparison keeps the earlier entry on a tie: with times 100, 250 and 250 the
        // second item is chosen.
        if (!latest || secret_item_get_modified(item) > secret_item_get_modified(latest)) latest = item;
    }
    ValuePointer value(secret_item_get_secret(latest));
    // There is no GError at this point, hence the code 0 with a message of our own.
    if (!value) return std::unexpected(SecretStoreFailure{0, "the item is locked or its value is unavailable"});
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // Built from the length, so a value with zero bytes inside comes back whole.
    return std::string(bytes, length);
}

std::expected<std::vector<std::string>, SecretStoreFailure> LibsecretStore::accounts(std::string_view service) {
    auto items = search(attributesOf(service).get(), false);
    if (!items) return std::unexpected(std::move(items.error()));
    std::vector<std::string> names;
    for (GList* entry = items->get(); entry; entry = entry->next) {
        // This table is our own reference and is released at the end of each round; the account
        // name points into it and must be copied before then.
        Attributes attributes(secret_item_get_attributes(static_cast<SecretItem*>(entry->data)));
        if (!attributes) continue;
        if (const auto* account = static_cast<const char*>(g_hash_table_lookup(attributes.get(), accountAttribute))) {
            names.emplace_back(account);
        }
    }
    std::sort(names.begin(), names.end());
    // unique drops only neighbouring repeats, so the sort has to come first: b, a, b becomes a, b,
    // b and then a, b.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::expected<void, SecretStoreFailure> LibsecretStore::write(std::string_view service, std::string_view account,
                                                              std::string_view value) {
    const Attributes attributes = attributesOf(service, &account);
    // The label is what keyring programs display, such as "mail: ann"; searches here go by the
    // attributes and don't look at it.
    const std::string label = std::string(service) + ": " + std::string(account);
    ValuePointer secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
    GError* rawError = nullptr;
    // Creates the item with "replace" set, so the service swaps an existing item's value in
    // the same call instead of adding a second one.
    secret_service_store_sync(nullptr, nullptr, attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                              secret.get(), nullptr, &rawError);
    ErrorPointer error(rawError);
    if (error) return std::unexpected(failureFrom(error));
    return {};
}

std::expected<void, SecretStoreFailure> LibsecretStore::remove(std::string_view service, std::string_view account) {
    GError* rawError = nullptr;
    // Removes every matching item; finding none is no error.
    secret_service_clear_sync(nullptr, nullptr, attributesOf(service, &account).get(), nullptr, &rawError);
    ErrorPointer error(rawError);
    // The call's own result is false when nothing was removed as well, so only the error counts as
    // a failure.
    if (error) return std::unexpected(failureFrom(error));
    return {};
}

}  // namespace corvane

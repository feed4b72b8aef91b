/*
 * Looks a key up in the installed schemas, checks its type and copies the value into standard
 * types. Both public functions go through the same checked read and differ in the type they demand
 * and in how they unpack it. GLib's references are held by unique_ptr, so every early return
 * releases them.
 */
#include "host/platform/desktop/GSettingsReader.h"

#include <gio/gio.h>

#include <memory>

namespace corvane::GSettingsReader {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Value = std::unique_ptr<GVariant, VariantUnref>;

// The key's value when it is installed with the given type.
Value read(const char* schemaId, const char* key, const GVariantType* type) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return nullptr;
    // TRUE extends the search to the parent sources, so schemas outside the first directory are
    // found too.
    const std::unique_ptr<GSettingsSchema, SchemaUnref> schema(g_settings_schema_source_lookup(source, schemaId, TRUE));
    if (!schema || !g_settings_schema_has_key(schema.get(), key)) return nullptr;
    const std::unique_ptr<GSettings, ObjectUnref> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    Value value(g_settings_get_value(settings.get(), key));
    if (!value || !g_variant_is_of_type(value.get(), type)) return nullptr;
    return value;
}

}  // namespace

std::optional<std::string> text(const char* schemaId, const char* key) {
    const Value value = read(schemaId, key, G_VARIANT_TYPE_STRING);
    if (!value) return std::nullopt;
    // The string belongs to the variant, which is released on return, so it is copied.
    return std::string(g_variant_get_string(value.get(), nullptr));
}

std::optional<std::vector<std::string>> textList(const char* schemaId, const char* key) {
    const Value value = read(schemaId, key, G_VARIANT_TYPE_STRING_ARRAY);
    if (!value) return std::nullopt;
    std::vector<std::string> list;
    gsize count = 0;
    const gchar** items = g_variant_get_strv(value.get(), &count);
    for (gsize i = 0; i < count; ++i) list.emplace_back(items[i]);
    // Only the array is freed: its strings still belong to the variant.
    g_free(items);
    return list;
}

}  // namespace corvane::GSettingsReader

/*
 * Reads property lists through libplist and writes them back as binary or XML. A PropertyList owns
 * the root that parse built and frees the whole tree with it, while nodes only borrow pointers
 * into that tree. Asking an absent node, or one of the wrong type, gives an absent node or an
 * empty result, so a chain of lookups can be checked once at its end.
 */
#include "host/platform/files/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>

namespace corvane {

namespace {

// The list in one of libplist's formats, through its writer and the matching release.
template <auto write, auto release>
QByteArray written(plist_t root) {
    // A writer that sets neither of these leaves a null pointer and a zero length, which make an
    // empty QByteArray.
    char* data = nullptr;
    std::uint32_t length = 0;
    write(root, &data, &length);
    QByteArray bytes(data, static_cast<qsizetype>(length));
    release(data);
    return bytes;
}

}  // namespace

bool PropertyListNode::isDictionary() const { return node_ && plist_get_node_type(node_) == PLIST_DICT; }

bool PropertyListNode::isArray() const { return node_ && plist_get_node_type(node_) == PLIST_ARRAY; }

std::optional<std::string> PropertyListNode::text() const {
    if (!node_ || plist_get_node_type(node_) != PLIST_STRING) return std::nullopt;
    char* value = nullptr;
    // libplist allocates this string for the caller, so it is copied and then freed here.
    plist_get_string_val(node_, &value);
    if (value == nullptr) return std::nullopt;
    std::string copy(value);
    std::free(value);
    return copy;
}

PropertyListNode PropertyListNode::item(const char* key) const {
    return PropertyListNode(isDictionary() ? plist_dict_get_item(node_, key) : nullptr);
}

std::vector<PropertyListNode> PropertyListNode::elements() const {
    std::vector<PropertyListNode> elements;
    if (!isArray()) return elements;
    const std::uint32_t count = plist_array_get_size(node_);
    elements.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) elements.push_back(PropertyListNode(plist_array_get_item(node_, i)));
    return elements;
}

void PropertyList::Free::operator()(void* root) const { plist_free(root); }

std::optional<PropertyList> PropertyList::parse(const QByteArray& bytes) {
    // libplist takes a 32-bit length: without this limit the cast below would cut a size of
    // 4294967301 down to 5.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (root == nullptr) return std::nullopt;
    return PropertyList(root);
}

QByteArray PropertyList::toBinary() const { return written<plist_to_bin, plist_to_bin_free>(root_.get()); }

QByteArray PropertyList::toXML() const { return written<plist_to_xml, plist_to_xml_free>(root_.get()); }

}  // namespace corvane

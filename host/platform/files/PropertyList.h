#pragma once

#include <QtCore/QByteArray>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// A node of a property list, valid while its list lives. A node that is absent, or of
// another type than asked for, gives nothing.
class PropertyListNode {
public:
    explicit operator bool() const { return node_ != nullptr; }
    bool isDictionary() const;
    bool isArray() const;
    // The value of a string node.
    std::optional<std::string> text() const;
    // A dictionary's item under `key`.
    PropertyListNode item(const char* key) const;
    // An array's elements, in order.
    std::vector<PropertyListNode> elements() const;

private:
    friend class PropertyList;
    explicit PropertyListNode(void* node) : node_(node) {}
    void* node_;
};

// A property list (the binary or the XML format) read through libplist.
class PropertyList {
public:
    // Absent when the bytes are no property list.
    static std::optional<PropertyList> parse(const QByteArray& bytes);

    PropertyListNode root() const { return PropertyListNode(root_.get()); }
    QByteArray toBinary() const;
    QByteArray toXML() const;

private:
    struct Free {
        void operator()(void* root) const;
    };
    explicit PropertyList(void* root) : root_(root) {}
    std::unique_ptr<void, Free> root_;
};

}  // namespace corvane

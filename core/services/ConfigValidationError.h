#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace corvane {

// A structural fault of a decoded deck, as ConfigValidator reports it. The cases carry only
// the ids and labels the deck loader needs to word its message for the user.
struct ConfigValidationError {
    // A page's id is the empty text; `pageLabel` is the page's label, when it has one.
    struct EmptyPageId {
        std::optional<std::string> pageLabel;
        bool operator==(const EmptyPageId&) const = default;
    };
    // A page's id equals an earlier page's.
    struct DuplicatePageId {
        std::string pageId;
        bool operator==(const DuplicatePageId&) const = default;
    };
    // A group entry's id is the empty text, on the page `pageId`.
    struct EmptyGroupId {
        std::string pageId;
        bool operator==(const EmptyGroupId&) const = default;
    };
    // A group's id equals an earlier group's, on any page.
    struct DuplicateGroupId {
        std::string groupId;
        bool operator==(const DuplicateGroupId&) const = default;
    };
    // A button's id (page entry or group member) is the empty text, on the page `pageId`.
    struct EmptyButtonId {
        std::string pageId;
        bool operator==(const EmptyButtonId&) const = default;
    };
    // A button's id equals an earlier button's, on any page, entry or member.
    struct DuplicateButtonId {
        std::string buttonId;
        bool operator==(const DuplicateButtonId&) const = default;
    };
    // A navigation item of behaviour page names no page.
    struct NavPageMissing {
        std::string navItemId;
        bool operator==(const NavPageMissing&) const = default;
    };
    // A navigation item of behaviour page names a page id that no page has.
    struct NavPageNotFound {
        std::string navItemId;
        std::string pageId;
        bool operator==(const NavPageNotFound&) const = default;
    };

    using Case = std::variant<EmptyPageId, DuplicatePageId, EmptyGroupId, DuplicateGroupId, EmptyButtonId,
                              DuplicateButtonId, NavPageMissing, NavPageNotFound>;

    Case value;

    static ConfigValidationError emptyPageId(std::optional<std::string> pageLabel) {
        return {EmptyPageId{std::move(pageLabel)}};
    }
    static ConfigValidationError duplicatePageId(std::string pageId) { return {DuplicatePageId{std::move(pageId)}}; }
    static ConfigValidationError emptyGroupId(std::string pageId) { return {EmptyGroupId{std::move(pageId)}}; }
    static ConfigValidationError duplicateGroupId(std::string groupId) {
        return {DuplicateGroupId{std::move(groupId)}};
    }
    static ConfigValidationError emptyButtonId(std::string pageId) { return {EmptyButtonId{std::move(pageId)}}; }
    static ConfigValidationError duplicateButtonId(std::string buttonId) {
        return {DuplicateButtonId{std::move(buttonId)}};
    }
    static ConfigValidationError navPageMissing(std::string navItemId) {
        return {NavPageMissing{std::move(navItemId)}};
    }
    static ConfigValidationError navPageNotFound(std::string navItemId, std::string pageId) {
        return {NavPageNotFound{std::move(navItemId), std::move(pageId)}};
    }

    // The payload of case C, or nullptr for another case.
    template <class C>
    const C* as() const {
        return std::get_if<C>(&value);
    }

    // Same case, equal payloads.
    bool operator==(const ConfigValidationError&) const = default;
};

}  // namespace corvane

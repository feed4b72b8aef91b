#pragma once

#include "core/model/ButtonConfig.h"
#include "core/model/ButtonGroup.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Compares button labels for the "alpha" sort order: locale-aware and case-insensitive
// (accents still count), so "A" and "a" compare equal.
class LabelCollator {
public:
    // `locale` is an ICU locale id such as "en_US"; an unknown one, and the C or POSIX locale,
    // get the root collation.
    explicit LabelCollator(const std::string& locale);
    ~LabelCollator();
    LabelCollator(const LabelCollator&) = delete;
    LabelCollator& operator=(const LabelCollator&) = delete;

    // The collation of the process's current locale, made on first use and shared.
    static const LabelCollator& current();

    // True when `a` sorts strictly before `b`.
    bool ascending(std::string_view a, std::string_view b) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How a page's groups become flat lists of buttons.
namespace PageFlattening {

enum class Members { shownOnly, includingHidden };

// The sort order that puts members in label order.
inline constexpr std::string_view alphaSortOrder = "alpha";

// The group's members as a page lists them: hidden members dropped unless wanted, each copy
// stamped with the group's id and colour (replacing whatever it held there), and sorted
// stably by label when the group's sort order, else the page's, is "alpha".
std::vector<ButtonConfig> stampedMembers(const ButtonGroup& group, const std::optional<std::string>& pageSortOrder,
                                         Members members, const LabelCollator& collator);

// Whether the group's members are sorted by label: its sort order, else the page's, is "alpha".
bool sortsByLabel(const ButtonGroup& group, const std::optional<std::string>& pageSortOrder);

// A copy of one member stamped with the group's id and colour.
ButtonConfig stamped(const ButtonGroup& group, const ButtonConfig& member);

// Appends the stamped members without sorting them, for callers that only count.
void appendStampedMembers(const ButtonGroup& group, Members members, std::vector<ButtonConfig>& out);

}  // namespace PageFlattening

}  // namespace corvane

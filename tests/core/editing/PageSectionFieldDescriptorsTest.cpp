/*
 * Fixes the descriptor tables for pages, sections, cycle states and chain steps: which keys have a
 * row, in what order, and with what label, kind, default, origin and help text. The tests fetch a
 * table, pick rows by key through fieldRow, and compare them whole or by single members. Updates
 * are checked against these same tables, so changing a kind, range or origin in one of them also
 * changes which edits are accepted.
 */
#include "core/editing/EditingEnumDisplay.h"
#include "core/editing/EditingStringChoices.h"
#include "core/editing/PageFieldDescriptors.h"
#include "core/editing/RecordFieldDescriptors.h"
#include "core/editing/SectionFieldDescriptors.h"
#include "core/editing/TriggerFieldDescriptors.h"

#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Keys = std::vector<std::string>;

using edit_test::fieldKeys;

using edit_test::fieldRow;

using edit_test::requiredFieldKeys;

// The order of the keys is compared too, so moving a row fails the test even if nothing else
// changes. buttons has no row and is named in excludedKeys instead.
TEST(PageFieldDescriptors, RowsInWritingOrder) {
    const auto& page = PageFieldDescriptors::fields();
    EXPECT_EQ(fieldKeys(page), (Keys{"id", "label", "type", "triggers", "triggerMatch", "chrome", "sortOrder",
                                     "visible", "enabled", "transcriptions"}));
    EXPECT_EQ(requiredFieldKeys(page), Keys{"id"});
    EXPECT_EQ(PageFieldDescriptors::excludedKeys(), std::set<std::string>{"buttons"});
    // Compares addresses and not contents: repeated calls must return the same table, so
    // references to it stay usable.
    EXPECT_EQ(&PageFieldDescriptors::fields(), &page) << "built once";
    for (const FieldDescriptor& row : page) {
        EXPECT_EQ(row.numericRange, std::nullopt) << row.key;
        EXPECT_EQ(row.availability, PlatformAvailability::allPlatforms()) << row.key;
    }
}

// Whole rows are written as positional aggregates, so their values must follow the member order of
// FieldDescriptor. A member inserted in the middle would shift every value after it.
TEST(PageFieldDescriptors, ExactRows) {
    const auto& page = PageFieldDescriptors::fields();
    // The origin is authored although the help text says the id never changes, so the origin alone
    // does not tell whether a field can be edited.
    EXPECT_EQ(
        fieldRow(page, "id"),
        (FieldDescriptor{"id", "ID", FieldValueKind::text(), true, FieldDefault::none(), InspectorSection::advanced,
                         FieldOrigin::authored, "A unique name for this page. It never changes once the page exists.",
                         false, PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(fieldRow(page, "type"),
              (FieldDescriptor{"type", "Layout", FieldValueKind::enumeration(editingChoices<PageType>()), false,
                               FieldDefault::text("buttons"), InspectorSection::essential, FieldOrigin::authored,
                               "Whether the page shows a grid of buttons or a vertical list.", true,
                               PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(fieldRow(page, "triggers").kind, TriggerFieldDescriptors::pageKind());
    EXPECT_EQ(
        fieldRow(page, "triggers").help,
        "Conditions on your computer, or near a beacon, place, or Bluetooth device, that switch to this page when "
        "they match.");
    EXPECT_EQ(fieldRow(page, "triggerMatch").kind, FieldValueKind::enumeration(EditingStringChoices::triggerMatch()));
    EXPECT_EQ(fieldRow(page, "sortOrder").defaultValue, FieldDefault::text("natural"));
    EXPECT_EQ(fieldRow(page, "enabled").help, "Turn off to dim the page's buttons and make them unresponsive.");
    // Read-only on two grounds: an update refuses a field of list kind and also a host-derived
    // one.
    EXPECT_EQ(fieldRow(page, "transcriptions"),
              (FieldDescriptor{"transcriptions", "Transcriptions", FieldValueKind::list(), false, FieldDefault::none(),
                               InspectorSection::advanced, FieldOrigin::hostDerived,
                               "Saved transcripts listed on the page. Managed by Corvane.", false,
                               PlatformAvailability::allPlatforms(), std::nullopt}));
}

// The expected choices are derived from the section types, so a new type must be offered here as
// well, in the same order.
TEST(PageFieldDescriptors, ChromeOffersTheLiveRowsOnly) {
    const FieldDescriptor& chrome = fieldRow(PageFieldDescriptors::fields(), "chrome");
    EXPECT_EQ(chrome.label, "Chrome Rows");
    EXPECT_EQ(chrome.defaultValue, FieldDefault::bool_(false));
    EXPECT_EQ(chrome.help, "The dock, tabs, VS Code, and spaces rows shown on this page.");
    // Stops the test on another kind, since the choices read below belong to a choice set.
    ASSERT_EQ(chrome.kind.tag(), FieldValueKind::Case::choiceSet);
    std::vector<EditingChoice> expected = editingChoices<SectionType>();
    // Relies on buttons being the last section type. If a type were added after it, that one would
    // be dropped and buttons would stay in the expected list.
    expected.pop_back();  // "buttons"
    EXPECT_EQ(chrome.kind.choices(), expected);
    // Checks one choice in full, including its position, because the comparison above takes its
    // labels and symbols from the same source as the expected list.
    EXPECT_EQ(chrome.kind.choices()[2], (EditingChoice{"vscode", "VS Code", "chevron.left.forwardslash.chevron.right",
                                                       PlatformAvailability::allPlatforms()}));
}

TEST(SectionFieldDescriptors, RowsInWritingOrder) {
    const auto& section = SectionFieldDescriptors::fields();
    EXPECT_EQ(fieldKeys(section), (Keys{"id", "label", "color", "triggers", "triggerMatch", "sortOrder", "visible",
                                        "enabled", "collapsed", "hasMore", "totalCount", "provider"}));
    EXPECT_EQ(requiredFieldKeys(section), Keys{"id"});
    EXPECT_EQ(SectionFieldDescriptors::excludedKeys(), std::set<std::string>{"buttons"});
    // Collected in table order, so the comparison covers both which rows are host-derived and how
    // they are ordered. A row that changes its origin by mistake would become open to updates or
    // closed to them.
    Keys hostDerived;
    for (const FieldDescriptor& row : section) {
        if (row.origin == FieldOrigin::hostDerived) hostDerived.push_back(row.key);
        EXPECT_EQ(row.numericRange, std::nullopt) << row.key;
    }
    EXPECT_EQ(hostDerived, (Keys{"hasMore", "totalCount", "provider"}));
}

TEST(SectionFieldDescriptors, ExactRows) {
    const auto& section = SectionFieldDescriptors::fields();
    EXPECT_EQ(fieldRow(section, "color"),
              (FieldDescriptor{"color", "Color", FieldValueKind::color(), false, FieldDefault::none(),
                               InspectorSection::appearance, FieldOrigin::authored,
                               "The tint applied to the section's buttons. Without one, the section is gray.", true,
                               PlatformAvailability::allPlatforms(), std::nullopt}));
    // The runtimeState origin sets this row apart from the host-derived ones: the app changes the
    // value in use, yet an update may still set it.
    EXPECT_EQ(fieldRow(section, "collapsed"),
              (FieldDescriptor{"collapsed", "Collapsed", FieldValueKind::bool_(), false, FieldDefault::bool_(false),
                               InspectorSection::advanced, FieldOrigin::runtimeState,
                               "Whether the section starts collapsed in list pages. Managed by Corvane as you use it.",
                               false, PlatformAvailability::allPlatforms(), std::nullopt}));
    // A section's default is inherited, where a page has the fixed text natural.
    EXPECT_EQ(fieldRow(section, "sortOrder").defaultValue, FieldDefault::inherited());
    // Not the page kind: a page-only trigger type such as geo must be refused on a section.
    EXPECT_EQ(fieldRow(section, "triggers").kind, TriggerFieldDescriptors::sectionKind());
    EXPECT_EQ(fieldRow(section, "totalCount").kind, FieldValueKind::integer());
    EXPECT_EQ(fieldRow(section, "totalCount").label, "Total Items");
    EXPECT_EQ(fieldRow(section, "provider").help, "The integration that added this section. Managed by Corvane.");
}

// These tables describe the records inside a field and not an item of their own. A cycle state has
// no required member, so it may leave all of them out, while a chain step must name its button.
TEST(RecordFieldDescriptors, CycleStateAndChainStep) {
    const auto& state = RecordFieldDescriptors::cycleState();
    EXPECT_EQ(fieldKeys(state), (Keys{"label", "color", "icon"}));
    EXPECT_TRUE(requiredFieldKeys(state).empty());
    // The default is inherited and not none, because a state without a color shows the button's
    // color.
    EXPECT_EQ(fieldRow(state, "color"),
              (FieldDescriptor{"color", "Color", FieldValueKind::color(), false, FieldDefault::inherited(),
                               InspectorSection::essential, FieldOrigin::authored,
                               "The button's color in this state. Auto uses the button's color.", true,
                               PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(fieldRow(state, "icon").kind, FieldValueKind::sfSymbol());

    const auto& step = RecordFieldDescriptors::chainStep();
    EXPECT_EQ(fieldKeys(step), (Keys{"buttonId", "delay"}));
    EXPECT_EQ(requiredFieldKeys(step), Keys{"buttonId"});
    EXPECT_EQ(fieldRow(step, "buttonId").kind, FieldValueKind::buttonReference());
    // The range lists no sentinel, so -1 is simply below the minimum, unlike in confirmTimeout,
    // where an update accepts it.
    EXPECT_EQ(
        fieldRow(step, "delay"),
        (FieldDescriptor{"delay", "Delay (ms)", FieldValueKind::integer(), false, FieldDefault::integer(0),
                         InspectorSection::essential, FieldOrigin::authored,
                         "Milliseconds to wait after this step before the next one, up to 600000 (10 minutes).", true,
                         PlatformAvailability::allPlatforms(), NumericRange{.minimum = 0, .maximum = 600000}}));
    const NumericRange& delay = *fieldRow(step, "delay").numericRange;
    EXPECT_TRUE(delay.contains(0));
    // Uses the named constant where the next line uses a literal, so raising the constant without
    // the range fails here. Both bounds are inclusive: 0 and the maximum pass, while -1 and 600001
    // do not.
    EXPECT_TRUE(delay.contains(RecordFieldDescriptors::maximumChainStepDelay));
    EXPECT_FALSE(delay.contains(600001));
    EXPECT_FALSE(delay.contains(-1));
}

}  // namespace
}  // namespace corvane

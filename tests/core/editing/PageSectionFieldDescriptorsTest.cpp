#include "core/editing/EditingEnumDisplay.h"
#include "core/editing/EditingStringChoices.h"
#include "core/editing/PageFieldDescriptors.h"
#include "core/editing/RecordFieldDescriptors.h"
#include "core/editing/SectionFieldDescriptors.h"
#include "core/editing/TriggerFieldDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Keys = std::vector<std::string>;

Keys keys(const std::vector<FieldDescriptor>& table) {
    Keys result;
    for (const FieldDescriptor& row : table) result.push_back(row.key);
    return result;
}

const FieldDescriptor& row(const std::vector<FieldDescriptor>& table, std::string_view key) {
    auto found = std::ranges::find(table, key, &FieldDescriptor::key);
    if (found == table.end()) throw std::out_of_range(std::string(key));
    return *found;
}

Keys requiredKeys(const std::vector<FieldDescriptor>& table) {
    Keys result;
    for (const FieldDescriptor& row : table) {
        if (row.isRequired) result.push_back(row.key);
    }
    return result;
}

TEST(PageFieldDescriptors, RowsInWritingOrder) {
    const auto& page = PageFieldDescriptors::fields();
    EXPECT_EQ(keys(page), (Keys{"id", "label", "type", "triggers", "triggerMatch", "chrome", "sortOrder", "visible",
                                "enabled", "transcriptions"}));
    EXPECT_EQ(requiredKeys(page), Keys{"id"});
    EXPECT_EQ(PageFieldDescriptors::excludedKeys(), std::set<std::string>{"buttons"});
    EXPECT_EQ(&PageFieldDescriptors::fields(), &page) << "built once";
    for (const FieldDescriptor& row : page) {
        EXPECT_EQ(row.numericRange, std::nullopt) << row.key;
        EXPECT_EQ(row.availability, PlatformAvailability::allPlatforms()) << row.key;
    }
}

TEST(PageFieldDescriptors, ExactRows) {
    const auto& page = PageFieldDescriptors::fields();
    EXPECT_EQ(row(page, "id"), (FieldDescriptor{"id", "ID", FieldValueKind::text(), true, FieldDefault::none(),
                                                InspectorSection::advanced, FieldOrigin::authored,
                                                "A unique name for this page. It never changes once the page exists.",
                                                false, PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(row(page, "type"),
              (FieldDescriptor{"type", "Layout", FieldValueKind::enumeration(editingChoices<PageType>()), false,
                               FieldDefault::text("buttons"), InspectorSection::essential, FieldOrigin::authored,
                               "Whether the page shows a grid of buttons or a vertical list.", true,
                               PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(row(page, "triggers").kind, TriggerFieldDescriptors::pageKind());
    EXPECT_EQ(row(page, "triggers").help,
              "Conditions on your Mac, or near a beacon, place, or Bluetooth device, that switch to this page when "
              "they match.");
    EXPECT_EQ(row(page, "triggerMatch").kind, FieldValueKind::enumeration(EditingStringChoices::triggerMatch()));
    EXPECT_EQ(row(page, "sortOrder").defaultValue, FieldDefault::text("natural"));
    EXPECT_EQ(row(page, "enabled").help, "Turn off to dim the page's buttons and make them unresponsive.");
    EXPECT_EQ(row(page, "transcriptions"),
              (FieldDescriptor{"transcriptions", "Transcriptions", FieldValueKind::list(), false, FieldDefault::none(),
                               InspectorSection::advanced, FieldOrigin::hostDerived,
                               "Saved transcripts listed on the page. Managed by Corvane.", false,
                               PlatformAvailability::allPlatforms(), std::nullopt}));
}

TEST(PageFieldDescriptors, ChromeOffersTheLiveRowsOnly) {
    const FieldDescriptor& chrome = row(PageFieldDescriptors::fields(), "chrome");
    EXPECT_EQ(chrome.label, "Chrome Rows");
    EXPECT_EQ(chrome.defaultValue, FieldDefault::bool_(false));
    EXPECT_EQ(chrome.help, "The dock, tabs, VS Code, and spaces rows shown on this page.");
    ASSERT_EQ(chrome.kind.tag(), FieldValueKind::Case::choiceSet);
    std::vector<EditingChoice> expected = editingChoices<SectionType>();
    expected.pop_back();  // "buttons"
    EXPECT_EQ(chrome.kind.choices(), expected);
    EXPECT_EQ(chrome.kind.choices()[2], (EditingChoice{"vscode", "VS Code", "chevron.left.forwardslash.chevron.right",
                                                       PlatformAvailability::allPlatforms()}));
}

TEST(SectionFieldDescriptors, RowsInWritingOrder) {
    const auto& section = SectionFieldDescriptors::fields();
    EXPECT_EQ(keys(section), (Keys{"id", "label", "color", "triggers", "triggerMatch", "sortOrder", "visible",
                                   "enabled", "collapsed", "hasMore", "totalCount", "provider"}));
    EXPECT_EQ(requiredKeys(section), Keys{"id"});
    EXPECT_EQ(SectionFieldDescriptors::excludedKeys(), std::set<std::string>{"buttons"});
    Keys hostDerived;
    for (const FieldDescriptor& row : section) {
        if (row.origin == FieldOrigin::hostDerived) hostDerived.push_back(row.key);
        EXPECT_EQ(row.numericRange, std::nullopt) << row.key;
    }
    EXPECT_EQ(hostDerived, (Keys{"hasMore", "totalCount", "provider"}));
}

TEST(SectionFieldDescriptors, ExactRows) {
    const auto& section = SectionFieldDescriptors::fields();
    EXPECT_EQ(row(section, "color"),
              (FieldDescriptor{"color", "Color", FieldValueKind::color(), false, FieldDefault::none(),
                               InspectorSection::appearance, FieldOrigin::authored,
                               "The tint applied to the section's buttons. Without one, the section is gray.", true,
                               PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(row(section, "collapsed"),
              (FieldDescriptor{"collapsed", "Collapsed", FieldValueKind::bool_(), false, FieldDefault::bool_(false),
                               InspectorSection::advanced, FieldOrigin::runtimeState,
                               "Whether the section starts collapsed in list pages. Managed by Corvane as you use it.",
                               false, PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(row(section, "sortOrder").defaultValue, FieldDefault::inherited());
    EXPECT_EQ(row(section, "triggers").kind, TriggerFieldDescriptors::sectionKind());
    EXPECT_EQ(row(section, "totalCount").kind, FieldValueKind::integer());
    EXPECT_EQ(row(section, "totalCount").label, "Total Items");
    EXPECT_EQ(row(section, "provider").help, "The integration that added this section. Managed by Corvane.");
}

TEST(RecordFieldDescriptors, CycleStateAndChainStep) {
    const auto& state = RecordFieldDescriptors::cycleState();
    EXPECT_EQ(keys(state), (Keys{"label", "color", "icon"}));
    EXPECT_TRUE(requiredKeys(state).empty());
    EXPECT_EQ(row(state, "color"),
              (FieldDescriptor{"color", "Color", FieldValueKind::color(), false, FieldDefault::inherited(),
                               InspectorSection::essential, FieldOrigin::authored,
                               "The button's color in this state. Auto uses the button's color.", true,
                               PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(row(state, "icon").kind, FieldValueKind::sfSymbol());

    const auto& step = RecordFieldDescriptors::chainStep();
    EXPECT_EQ(keys(step), (Keys{"buttonId", "delay"}));
    EXPECT_EQ(requiredKeys(step), Keys{"buttonId"});
    EXPECT_EQ(row(step, "buttonId").kind, FieldValueKind::buttonReference());
    EXPECT_EQ(
        row(step, "delay"),
        (FieldDescriptor{"delay", "Delay (ms)", FieldValueKind::integer(), false, FieldDefault::integer(0),
                         InspectorSection::essential, FieldOrigin::authored,
                         "Milliseconds to wait after this step before the next one, up to 600000 (10 minutes).", true,
                         PlatformAvailability::allPlatforms(), NumericRange{.minimum = 0, .maximum = 600000}}));
    const NumericRange& delay = *row(step, "delay").numericRange;
    EXPECT_TRUE(delay.contains(0));
    EXPECT_TRUE(delay.contains(RecordFieldDescriptors::maximumChainStepDelay));
    EXPECT_FALSE(delay.contains(600001));
    EXPECT_FALSE(delay.contains(-1));
}

}  // namespace
}  // namespace corvane

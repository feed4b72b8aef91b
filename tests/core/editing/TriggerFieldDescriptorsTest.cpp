/*
 * Pins down the trigger type tables for pages and sections: the order of the types, and the
 * labels, help, defaults and number ranges that the tests name. A type is found by its text
 * through subFields, which gives its rows or null, while choices gives the types by position. The
 * tests compare whole rows or single columns, so a change to the wording or order they cover has
 * to be made here as well.
 */
#include "core/editing/TriggerFieldDescriptors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using Keys = std::vector<std::string>;

Keys values(const std::vector<EditingChoice>& choices) {
    Keys result;
    for (const EditingChoice& choice : choices) result.push_back(choice.value);
    return result;
}

Keys tableKeys(const std::vector<FieldDescriptor>* table) {
    Keys result;
    // A null table gives the same empty list as a table with no rows, so a test that must tell
    // them apart has to check the pointer too.
    if (table == nullptr) return result;
    for (const FieldDescriptor& row : *table) result.push_back(row.key);
    return result;
}

const Keys macTypes = {"app",         "space", "process", "gitBranch", "workingDirectory",
                       "windowTitle", "wifi",  "display", "vpn",       "audioOutput"};

TEST(TriggerFieldDescriptors, PagesOfferThreeMoreTypesThanSections) {
    Keys pageTypes = macTypes;
    // The three extra types come after the ten shared ones, so positions 0 to 9 mean the same type
    // in both tables, and beacon, geo and bluetooth are at 10, 11 and 12.
    pageTypes.insert(pageTypes.end(), {"beacon", "geo", "bluetooth"});
    EXPECT_EQ(values(TriggerFieldDescriptors::sectionTypes().choices()), macTypes);
    EXPECT_EQ(values(TriggerFieldDescriptors::pageTypes().choices()), pageTypes);

    for (const RecordTypeDiscriminator* types :
         {&TriggerFieldDescriptors::sectionTypes(), &TriggerFieldDescriptors::pageTypes()}) {
        EXPECT_EQ(types->key, "type");
        EXPECT_EQ(types->label, "Type");
        EXPECT_EQ(types->help, "What the trigger watches. Changing it clears the trigger's other settings.");
        EXPECT_EQ(types->newRecordType, "app");
        for (const auto& variant : types->variants) {
            EXPECT_EQ(variant.choice.symbol, std::nullopt) << variant.choice.value;
            for (const FieldDescriptor& row : variant.subFields) {
                EXPECT_FALSE(row.isRequired) << variant.choice.value << "." << row.key;
                EXPECT_EQ(row.origin, FieldOrigin::authored);
                EXPECT_EQ(row.section, InspectorSection::essential);
            }
        }
    }
    EXPECT_EQ(TriggerFieldDescriptors::pageKind(), FieldValueKind::records({}, TriggerFieldDescriptors::pageTypes()));
    EXPECT_EQ(TriggerFieldDescriptors::sectionKind(),
              FieldValueKind::records({}, TriggerFieldDescriptors::sectionTypes()));
}

TEST(TriggerFieldDescriptors, VariantLabelsAndLookups) {
    const RecordTypeDiscriminator& page = TriggerFieldDescriptors::pageTypes();
    const RecordTypeDiscriminator& section = TriggerFieldDescriptors::sectionTypes();
    // Counting from 0, position 4 follows app, space, process and gitBranch in the shared list.
    EXPECT_EQ(page.choices()[4], (EditingChoice{"workingDirectory", "Terminal Folder", std::nullopt,
                                                PlatformAvailability::allPlatforms()}));
    EXPECT_EQ(page.choices()[10].label, "Beacon");
    EXPECT_EQ(page.choices()[12].label, "Bluetooth Device");
    EXPECT_EQ(section.choices()[1].label, "Desktop");

    EXPECT_EQ(tableKeys(page.subFields("vpn")), Keys{});
    // vpn is a known type without fields: its table is empty but not null, which the line above
    // alone would not show.
    ASSERT_NE(page.subFields("vpn"), nullptr);
    EXPECT_EQ(tableKeys(page.subFields("beacon")), (Keys{"match", "proximity"}));
    EXPECT_EQ(tableKeys(page.subFields("geo")), (Keys{"lat", "lng", "radius"}));
    // Null means the type is not offered for sections at all.
    EXPECT_EQ(section.subFields("geo"), nullptr);
    EXPECT_EQ(section.subFields("beacon"), nullptr);

    const FieldDescriptor& app = page.subFields("app")->front();
    EXPECT_EQ(app, (FieldDescriptor{"match", "Apps", FieldValueKind::text(), false, FieldDefault::none(),
                                    InspectorSection::essential, FieldOrigin::authored,
                                    "App names or bundle IDs. Separate several with |, such as Ghostty|iTerm2|Claude.",
                                    true, PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(page.subFields("gitBranch")->front().help,
              "Branch names, where * matches any text, such as feature/*. Separate several with |.");
    EXPECT_EQ(page.subFields("beacon")->front().help,
              "host for your computer, or the beacon's UUID or 4- or 8-digit hex ID.");
    // The default of 5 agrees with the help text, and the range has a minimum of 0.1 but sets no
    // maximum.
    EXPECT_EQ(page.subFields("beacon")->at(1),
              (FieldDescriptor{"proximity", "Proximity (m)", FieldValueKind::number(), false, FieldDefault::number(5),
                               InspectorSection::essential, FieldOrigin::authored,
                               "How close the beacon must be, in meters, 0.1 or more. Without one, 5 meters.", true,
                               PlatformAvailability::allPlatforms(), NumericRange{.minimum = 0.1}}));
}

TEST(TriggerFieldDescriptors, DisplayMatchIsAFlagText) {
    const FieldDescriptor& display = TriggerFieldDescriptors::sectionTypes().subFields("display")->front();
    EXPECT_EQ(display.label, "Display");
    // The default is the text false, matching the value of the second choice, not a boolean.
    EXPECT_EQ(display.defaultValue, FieldDefault::text("false"));
    EXPECT_EQ(display.kind,
              FieldValueKind::enumeration(
                  {{"true", "External display connected", std::nullopt, PlatformAvailability::allPlatforms()},
                   {"false", "No external display", std::nullopt, PlatformAvailability::allPlatforms()}}));
}

TEST(TriggerFieldDescriptors, LocationRanges) {
    const std::vector<FieldDescriptor>& geo = *TriggerFieldDescriptors::pageTypes().subFields("geo");
    struct Case {
        // Position in the geo table: 0 is lat, 1 is lng, 2 is radius.
        std::size_t row;
        double value;
        bool accepted;
    };
    // Limits belong to the range: 90 and -90 are accepted for row 0 while 90.5 is refused, and 0.1
    // is accepted for row 2 while 0.05 is refused. Row 2 also takes a value as large as 1e6.
    const Case cases[] = {
        {0, 90, true},     {0, 90.5, false}, {0, -90, true},   {1, -180, true},
        {1, 180.1, false}, {2, 0.1, true},   {2, 0.05, false}, {2, 1e6, true},
    };
    for (const Case& c : cases) {
        // Stops the test before the optional range is read when a row has none.
        ASSERT_TRUE(geo[c.row].numericRange);
        EXPECT_EQ(geo[c.row].numericRange->contains(c.value), c.accepted) << geo[c.row].key << " " << c.value;
    }
    EXPECT_EQ(geo[2].help, "The area's radius in meters, 0.1 or more. An area under 100 meters counts as 100.");
    for (const FieldDescriptor& row : geo) EXPECT_EQ(row.defaultValue, FieldDefault::none()) << row.key;
}

}  // namespace
}  // namespace corvane

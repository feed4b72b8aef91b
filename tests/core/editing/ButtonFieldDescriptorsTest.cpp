/*
 * Pins the tables that describe a button's editable fields: which rows each action has, in what
 * order, and their defaults, help texts and numeric ranges. The expected keys stand in two tables
 * below, one for the rows shared by all buttons and one per action; the tests compare the
 * descriptors with each table and then with the two joined. Rows are compared whole where the
 * exact wording matters and by single members elsewhere. Order counts throughout, so moving a row
 * in the descriptors means moving its key here too.
 */
#include "core/editing/ButtonActionFieldDescriptors.h"
#include "core/editing/ButtonFieldDescriptors.h"
#include "core/editing/EditingEnumDisplay.h"
#include "core/editing/EditingStringChoices.h"
#include "core/editing/RecordFieldDescriptors.h"

#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Keys = std::vector<std::string>;

using edit_test::fieldKeys;

using edit_test::requiredFieldKeys;

using edit_test::fieldRow;

// Order matters beyond the plain comparison: the last six keys, from appIconData on, are the
// host-derived rows, and tests below cut them off by position. A new authored key must therefore
// go before appIconData, and a new host-derived key also changes the 6 used there.
const Keys commonKeys = {"id",          "label",       "icon",    "color",      "shape",       "animation",
                         "repeat",      "action",      "visible", "enabled",    "confirm",     "confirmTimeout",
                         "metadata",    "appIconData", "groupId", "groupColor", "hasChildren", "providerActions",
                         "detailFields"};

// The action's rows (keys in table order) and which of them are required.
struct ActionRows {
    Keys keys;
    // A subset of keys in the same order, since it is compared with a list filtered from the rows.
    Keys required;
};

// Needs one entry for each ButtonAction, including actions without rows of their own, because the
// tests look entries up with at(), which throws on a missing key.
const std::map<ButtonAction, ActionRows> actionRows = {
    {ButtonAction::inject, {{"prompt", "auto", "silenceTimeout"}, {"prompt"}}},
    {ButtonAction::switchTab, {{"url", "urlMatch"}, {"url"}}},
    {ButtonAction::launchApp, {{"bundleId"}, {"bundleId"}}},
    {ButtonAction::forgetPin, {{}, {}}},
    {ButtonAction::runShortcut, {{"shortcut", "target"}, {"shortcut"}}},
    {ButtonAction::systemAction, {{"systemAction"}, {"systemAction"}}},
    {ButtonAction::toggle, {{"checked"}, {}}},
    {ButtonAction::scanBarcode, {{}, {}}},
    {ButtonAction::restApi, {{"httpMethod", "httpURL", "httpHeaders", "httpBody", "timeoutSeconds"}, {"httpURL"}}},
    {ButtonAction::toggleChecked, {{"checked"}, {}}},
    {ButtonAction::counter, {{"count"}, {}}},
    {ButtonAction::cycle, {{"states", "cycleIndex"}, {"states"}}},
    {ButtonAction::keystroke, {{"keystroke"}, {"keystroke"}}},
    {ButtonAction::chain, {{"steps", "onError"}, {"steps"}}},
    {ButtonAction::ai, {{"prompt", "output", "voice", "context"}, {"prompt"}}},
    {ButtonAction::dictation, {{"silenceTimeout", "speakdown"}, {}}},
    {ButtonAction::transcribe, {{"silenceTimeout"}, {}}},
};

TEST(ButtonActionFieldDescriptors, RowsOfEveryAction) {
    // Stops with a clear size mismatch when an action was added to the enum but not to the table,
    // before at() can throw in the loop.
    ASSERT_EQ(actionRows.size(), codec::allCases<ButtonAction>().size());
    for (ButtonAction action : codec::allCases<ButtonAction>()) {
        const auto& expected = actionRows.at(action);
        const auto rows = ButtonActionFieldDescriptors::fields(action, true);
        EXPECT_EQ(fieldKeys(rows), expected.keys) << codec::rawText(action);
        EXPECT_EQ(requiredFieldKeys(rows), expected.required) << codec::rawText(action);
        // The second argument was true, so each row must be editable, runtime state included.
        // Host-derived rows belong to the common table and must not turn up among an action's own.
        for (const FieldDescriptor& row : rows) {
            EXPECT_TRUE(row.isEditableInApp) << row.key;
            EXPECT_EQ(row.availability, PlatformAvailability::allPlatforms()) << row.key;
            EXPECT_NE(row.origin, FieldOrigin::hostDerived) << row.key;
        }
    }
}

// Compares the same action's rows built with true and with false. Once the flag is set back on the
// second list, whole rows must match, which shows that the argument changes nothing else.
TEST(ButtonActionFieldDescriptors, EditableInAppFollowsTheArgumentOnly) {
    auto editable = ButtonActionFieldDescriptors::fields(ButtonAction::cycle, true);
    auto shown = ButtonActionFieldDescriptors::fields(ButtonAction::cycle, false);
    // Fixes the count at states and cycleIndex, so that an empty list cannot let the loop pass
    // without checking anything.
    ASSERT_EQ(shown.size(), 2u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_FALSE(shown[i].isEditableInApp) << shown[i].key;
        shown[i].isEditableInApp = true;
        EXPECT_EQ(shown[i], editable[i]);
    }
    // cycleIndex is runtime state and still took the editable flag from the argument, so origin
    // plays no part in it.
    EXPECT_EQ(fieldRow(editable, "cycleIndex").origin, FieldOrigin::runtimeState);
}

TEST(ButtonActionFieldDescriptors, ExactRows) {
    const auto inject = ButtonActionFieldDescriptors::fields(ButtonAction::inject, true);
    const auto ai = ButtonActionFieldDescriptors::fields(ButtonAction::ai, true);
    // The initializers are positional: the first bool is isRequired and the second, after the help
    // text, is isEditableInApp. Swapping them would still compile.
    EXPECT_EQ(fieldRow(inject, "prompt"),
              (FieldDescriptor{"prompt", "Prompt", FieldValueKind::multilineText(), true, FieldDefault::none(),
                               InspectorSection::essential, FieldOrigin::authored,
                               "The text to send. Wrap a word in double braces, like {{name}}, to fill it in by voice "
                               "when the button is tapped.",
                               true, PlatformAvailability::allPlatforms(), std::nullopt}));
    // The prompt key is shared by inject and ai, but its help text depends on the action.
    EXPECT_EQ(fieldRow(ai, "prompt").help, "The instruction sent to your AI provider.");
    // The default is a list holding "app", matching the help text's statement that only App is
    // shared when nothing is set.
    EXPECT_EQ(fieldRow(ai, "context"),
              (FieldDescriptor{"context", "Context", FieldValueKind::choiceSet(EditingStringChoices::aiContext()),
                               false, FieldDefault::strings({"app"}), InspectorSection::advanced, FieldOrigin::authored,
                               "What to share from your computer with the prompt. When not set, only App is shared.",
                               true, PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(fieldRow(ai, "output").kind, FieldValueKind::enumeration(editingChoices<ButtonConfig::AIOutput>()));
    EXPECT_EQ(fieldRow(ai, "output").defaultValue, FieldDefault::text("speak"));

    // One expected row for three actions. The sentinel -1 lies outside 0.5 to 10 and is listed
    // separately, so it is valid without widening the range to values such as 0.
    const FieldDescriptor silence{"silenceTimeout",
                                  "Silence Timeout",
                                  FieldValueKind::number(),
                                  false,
                                  FieldDefault::number(1.5),
                                  InspectorSection::advanced,
                                  FieldOrigin::authored,
                                  "Seconds of silence before voice input finishes. Use -1 to wait until you tap Done.",
                                  true,
                                  PlatformAvailability::allPlatforms(),
                                  NumericRange{.minimum = 0.5, .maximum = 10, .sentinels = {-1}}};
    for (ButtonAction action : {ButtonAction::inject, ButtonAction::dictation, ButtonAction::transcribe}) {
        EXPECT_EQ(fieldRow(ButtonActionFieldDescriptors::fields(action, true), "silenceTimeout"), silence)
            << codec::rawText(action);
    }

    const auto restApi = ButtonActionFieldDescriptors::fields(ButtonAction::restApi, true);
    EXPECT_EQ(fieldRow(restApi, "httpMethod").kind, FieldValueKind::enumeration(EditingStringChoices::httpMethod()));
    EXPECT_EQ(fieldRow(restApi, "timeoutSeconds").defaultValue, FieldDefault::integer(30));
    // numericRange is optional, and an empty optional never equals a NumericRange, so this also
    // proves that the row has a range.
    EXPECT_EQ(fieldRow(restApi, "timeoutSeconds").numericRange, (NumericRange{.minimum = 1, .maximum = 300}));
    EXPECT_EQ(fieldRow(restApi, "httpURL").help,
              "The full address to send the request to, starting with http:// or https://.");

    const auto toggle = ButtonActionFieldDescriptors::fields(ButtonAction::toggle, true);
    // Both actions must yield identical lists, so the checks on toggle's first row hold for
    // toggleChecked as well.
    EXPECT_EQ(toggle, ButtonActionFieldDescriptors::fields(ButtonAction::toggleChecked, true));
    EXPECT_EQ(toggle[0].origin, FieldOrigin::runtimeState);
    EXPECT_EQ(toggle[0].help, "Whether the toggle is on. Managed by Corvane as you use the button.");

    const auto cycle = ButtonActionFieldDescriptors::fields(ButtonAction::cycle, true);
    EXPECT_EQ(fieldRow(cycle, "states").kind, FieldValueKind::records(RecordFieldDescriptors::cycleState()));
    // Only a lower bound is expected: the number of states varies from button to button, and the
    // row sets no maximum.
    EXPECT_EQ(fieldRow(cycle, "cycleIndex").numericRange, NumericRange{.minimum = 0});
    const auto chain = ButtonActionFieldDescriptors::fields(ButtonAction::chain, true);
    EXPECT_EQ(fieldRow(chain, "steps").kind, FieldValueKind::records(RecordFieldDescriptors::chainStep()));
    EXPECT_EQ(fieldRow(chain, "onError").kind, FieldValueKind::enumeration(editingChoices<ChainErrorPolicy>()));
    EXPECT_EQ(fieldRow(ButtonActionFieldDescriptors::fields(ButtonAction::runShortcut, true), "target").help,
              "Whether the shortcut runs on your iPhone or on your computer.");
    EXPECT_EQ(fieldRow(ButtonActionFieldDescriptors::fields(ButtonAction::systemAction, true), "systemAction").kind,
              FieldValueKind::enumeration(editingChoices<SystemAction>()));
    EXPECT_EQ(fieldRow(ButtonActionFieldDescriptors::fields(ButtonAction::switchTab, true), "urlMatch").defaultValue,
              FieldDefault::text("contains"));
}

TEST(ButtonActionFieldDescriptors, RangesOfSilenceAndCount) {
    // Dereferencing requires the row to have a range. The range is copied into a local, so it does
    // not depend on how long the field list lives.
    const NumericRange silence =
        *fieldRow(ButtonActionFieldDescriptors::fields(ButtonAction::inject, true), "silenceTimeout").numericRange;
    // Both bounds are inclusive, and -1 passes only as a sentinel. 0 is refused because it is
    // below 0.5 and is no sentinel, and 11 because it is above 10.
    for (double accepted : {-1.0, 0.5, 10.0}) EXPECT_TRUE(silence.contains(accepted)) << accepted;
    for (double refused : {0.0, 11.0}) EXPECT_FALSE(silence.contains(refused)) << refused;

    const NumericRange count =
        *fieldRow(ButtonActionFieldDescriptors::fields(ButtonAction::counter, true), "count").numericRange;
    // The limits are symmetric and inclusive at nine digits: 999999999 passes and 1000000000, one
    // more, does not, with the same step on the negative side.
    EXPECT_TRUE(count.contains(-999999999));
    EXPECT_TRUE(count.contains(999999999));
    EXPECT_FALSE(count.contains(1000000000));
    EXPECT_FALSE(count.contains(-1000000000));
}

TEST(ButtonFieldDescriptors, CommonRowsThenHostDerivedRows) {
    EXPECT_EQ(fieldKeys(ButtonFieldDescriptors::commonFields()), commonKeys);
    // Takes the last six common keys, so the host-derived table must repeat the tail of the common
    // table in the same order.
    const Keys hostKeys(commonKeys.end() - 6, commonKeys.end());
    EXPECT_EQ(fieldKeys(ButtonFieldDescriptors::hostDerivedFields()), hostKeys);
    // Host-derived rows share one contract: not editable, not required, without a default, in the
    // advanced section, and with help that ends in the same sentence.
    for (const FieldDescriptor& row : ButtonFieldDescriptors::hostDerivedFields()) {
        EXPECT_EQ(row.origin, FieldOrigin::hostDerived) << row.key;
        EXPECT_FALSE(row.isEditableInApp) << row.key;
        EXPECT_FALSE(row.isRequired) << row.key;
        EXPECT_EQ(row.section, InspectorSection::advanced) << row.key;
        EXPECT_EQ(row.defaultValue, FieldDefault::none()) << row.key;
        EXPECT_TRUE(row.help.ends_with("Managed by Corvane.")) << row.key;
    }
    // The remaining 13 of the 19 common rows must be authored. The two iterators come from
    // separate calls, so commonFields() has to return a reference to one container; returning a
    // copy would make this range invalid.
    for (const FieldDescriptor& row : std::vector(ButtonFieldDescriptors::commonFields().begin(),
                                                  ButtonFieldDescriptors::commonFields().end() - 6)) {
        EXPECT_EQ(row.origin, FieldOrigin::authored) << row.key;
    }
    EXPECT_TRUE(ButtonFieldDescriptors::excludedKeys().empty());
}

TEST(ButtonFieldDescriptors, ExactCommonRows) {
    const auto& common = ButtonFieldDescriptors::commonFields();
    // Required yet not editable in the app: the id is fixed once the button exists, as its help
    // text says.
    EXPECT_EQ(fieldRow(common, "id"),
              (FieldDescriptor{"id", "ID", FieldValueKind::text(), true, FieldDefault::none(),
                               InspectorSection::advanced, FieldOrigin::authored,
                               "A unique name for this button. It never changes once the button exists.", false,
                               PlatformAvailability::allPlatforms(), std::nullopt}));
    // The range has a minimum of 1 and no maximum, so any longer wait is valid. 0 is refused, and
    // -1 passes as the sentinel for waiting indefinitely.
    EXPECT_EQ(
        fieldRow(common, "confirmTimeout"),
        (FieldDescriptor{"confirmTimeout", "Confirm Timeout", FieldValueKind::integer(), false,
                         FieldDefault::integer(3), InspectorSection::advanced, FieldOrigin::authored,
                         "Seconds to wait for the second tap before the button resets. Use -1 to wait "
                         "indefinitely.",
                         true, PlatformAvailability::allPlatforms(), NumericRange{.minimum = 1, .sentinels = {-1}}}));
    EXPECT_EQ(fieldRow(common, "repeat"),
              (FieldDescriptor{"repeat", "Repeat", FieldValueKind::enumeration(editingChoices<ButtonRepeat>()), false,
                               FieldDefault::text("once"), InspectorSection::appearance, FieldOrigin::authored,
                               "Whether the animation plays once per tap or loops continuously.", true,
                               PlatformAvailability::allPlatforms(), std::nullopt}));
    EXPECT_EQ(fieldRow(common, "appIconData"),
              (FieldDescriptor{"appIconData", "App Icon", FieldValueKind::text(), false, FieldDefault::none(),
                               InspectorSection::advanced, FieldOrigin::hostDerived,
                               "The icon of the app a Launch App button opens. Managed by Corvane.", false,
                               PlatformAvailability::allPlatforms(), std::nullopt}));
    // inherited() is a different default from none(): a button without a color still shows one,
    // taken from its section and then blue, whereas none() marks rows such as id that have no
    // default.
    EXPECT_EQ(fieldRow(common, "color").defaultValue, FieldDefault::inherited());
    EXPECT_EQ(fieldRow(common, "color").help,
              "The button color. Without one, the button uses its section's color, then blue.");
    EXPECT_EQ(fieldRow(common, "shape").kind, FieldValueKind::enumeration(editingChoices<ButtonShape>()));
    EXPECT_EQ(fieldRow(common, "animation").kind, FieldValueKind::enumeration(editingChoices<ButtonAnimation>()));
    EXPECT_EQ(fieldRow(common, "action").kind, FieldValueKind::enumeration(editingChoices<ButtonAction>()));
    // An authored row can still be locked in the app, so isEditableInApp cannot be derived from
    // origin.
    EXPECT_FALSE(fieldRow(common, "action").isEditableInApp);
    EXPECT_EQ(fieldRow(common, "providerActions").kind, FieldValueKind::list());
    EXPECT_EQ(fieldRow(common, "groupColor").kind, FieldValueKind::color());
}

// Joins the two expected tables the way fields() must: the common rows first, then the action's
// own. For cycle that gives the 19 common keys followed by states and cycleIndex.
TEST(ButtonFieldDescriptors, FieldsOfEveryActionAreCommonThenActionRows) {
    for (ButtonAction action : codec::allCases<ButtonAction>()) {
        const auto& fields = ButtonFieldDescriptors::fields(action);
        Keys expected = commonKeys;
        std::ranges::copy(actionRows.at(action).keys, std::back_inserter(expected));
        EXPECT_EQ(fieldKeys(fields), expected) << codec::rawText(action);
        // The set drops duplicates, so equal sizes mean that no action reuses a common key, which
        // would make a lookup by key ambiguous. The parentheses matter: with braces, std::set
        // would be deduced as a set holding the two iterators.
        EXPECT_EQ(std::set(expected.begin(), expected.end()).size(), expected.size()) << "no key repeats";
        // id is the only required common row, so it leads each list; cycle, for example, expects
        // id and states.
        Keys required = {"id"};
        std::ranges::copy(actionRows.at(action).required, std::back_inserter(required));
        EXPECT_EQ(requiredFieldKeys(fields), required) << codec::rawText(action);
    }
    // 19 common rows plus restApi's five. A literal number catches a change that alters the
    // descriptors and the tables above together.
    EXPECT_EQ(ButtonFieldDescriptors::fields(ButtonAction::restApi).size(), 24u);
    // Actions without rows of their own yield exactly the common list, compared here as whole
    // descriptors and not just by key.
    EXPECT_EQ(ButtonFieldDescriptors::fields(ButtonAction::forgetPin), ButtonFieldDescriptors::commonFields());
    EXPECT_EQ(ButtonFieldDescriptors::fields(ButtonAction::scanBarcode), ButtonFieldDescriptors::commonFields());
}

TEST(ButtonFieldDescriptors, ReservedMetadataNamesBeginWithUnderscore) {
    // Only the first character decides. A lone underscore counts, a trailing one does not, the
    // empty name must be handled without reading a first character, and a leading space is not
    // trimmed, so " _x" is not reserved.
    const std::pair<std::string_view, bool> cases[] = {
        {"_source", true}, {"_", true}, {"source_", false}, {"", false}, {" _x", false}};
    for (auto [name, reserved] : cases) {
        EXPECT_EQ(ButtonFieldDescriptors::isHostDerivedMetadataKey(name), reserved) << "'" << name << "'";
    }
}

}  // namespace
}  // namespace corvane

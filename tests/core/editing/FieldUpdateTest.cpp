/*
 * Checks how a proposed value is accepted for a field and then written into a button or section.
 * The first tests feed tables of value and descriptor pairs to EditOperationApplier::accepts,
 * which answers only yes or no. The later tests call FieldUpdate::updated, which takes an item,
 * its kind and id, the descriptors in force and a map of changes, and returns either an updated
 * item or an EditRejection. Many descriptors are built by hand so that a single property can be
 * varied. Rejections are compared as whole values, so the field label and item id in them count
 * too.
 */
#include "core/editing/ButtonFieldDescriptors.h"
#include "core/editing/EditOperationApplier.h"
#include "core/editing/FieldUpdate.h"
#include "core/editing/RecordFieldDescriptors.h"
#include "core/editing/SectionFieldDescriptors.h"
#include "core/editing/TriggerFieldDescriptors.h"
#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvane {
namespace {

using edit_test::codeText;
using Value = EditFieldValue;

// Labels each hand-built field "Label of" plus its key, so that a rejection naming the label can
// be told from one naming the key.
FieldDescriptor descriptor(std::string key, FieldValueKind kind, std::optional<NumericRange> range = std::nullopt) {
    FieldDescriptor field;
    // The key is copied, not moved, because the next line still reads it.
    field.key = key;
    field.label = "Label of " + key;
    field.kind = std::move(kind);
    field.numericRange = std::move(range);
    return field;
}

// Every choice gets the same label "x", so an accepted value must have matched the choice's value
// and not its label.
EditingChoice choice(std::string value) { return EditingChoice{.value = std::move(value), .label = "x"}; }

// Wraps the sub-fields in a records kind, so that every record in a value is measured against this
// one list.
FieldDescriptor recordsField(const std::vector<FieldDescriptor>& subFields) {
    return descriptor("records", FieldValueKind::records(subFields));
}

// Sets a color and a prompt so that a test can remove the first and see that the second is left
// untouched.
ButtonConfig sampleButton() {
    ButtonConfig button = edit_test::button("b1", "ai");
    button.color = "#FF0000";
    button.prompt = "Say hi";
    return button;
}

// Takes the descriptors from the button's own resolved action, so the fields that can be changed
// depend on the button passed in. The kind and id go in separately because updated also serves
// sections and puts the id into its rejections.
std::expected<ButtonConfig, EditRejection> updateButton(const ButtonConfig& button,
                                                        const FieldUpdate::Changes& fields) {
    return FieldUpdate::updated(button, EditItemKind::button, button.id,
                                ButtonFieldDescriptors::fields(button.resolvedAction()), fields);
}

// One row of an acceptance table. The rows share a single expectation inside a loop, so why is
// what identifies the row that failed.
struct AcceptCase {
    Value value;
    FieldDescriptor field;
    bool accepted;
    std::string why;
};

// The value must fit the kind, and a number must also fit the range if the field has one. Bounds
// are inclusive, a listed sentinel passes even outside them, and a missing maximum leaves that
// side open. A removal carries no value to measure, so it passes for a list field and for a ranged
// field alike.
TEST(FieldValueAcceptance, ValuesMustFitTheKindAndRange) {
    // NaN compares false with every bound, so no range can contain it. A field without a range
    // lets it pass here, and it is refused later by FieldUpdate::updated.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const NumericRange delayRange{0, 600000, {}};
    // The third member lists sentinels. -1 passes although it is below 0.5, as a number and as an
    // integer, while 0 fails because it is neither within 0.5 to 10 nor listed.
    const NumericRange silenceRange{0.5, 10, {-1}};
    // Without a maximum, INT64_MAX and positive infinity pass. 0 fails against the minimum of 1,
    // and negative infinity fails because it is below 1 and is not the sentinel.
    const NumericRange minimumOnly{1, std::nullopt, {-1}};
    const auto number = FieldValueKind::number();
    const auto integer = FieldValueKind::integer();
    const auto shapes = FieldValueKind::enumeration({choice("circle"), choice("pill")});
    // The order of the elements is free and an empty list is allowed, but one unknown element
    // refuses the whole list: dock with spaces fails although dock is offered.
    const auto rows = FieldValueKind::choiceSet({choice("dock"), choice("tabs")});
    const std::vector<AcceptCase> cases = {
        {Value::integer(2), descriptor("n", number), true, "an integer for a number field"},
        {Value::number(2.0), descriptor("n", integer), false, "a number for an integer field"},
        {Value::text("2"), descriptor("n", integer), false, "a text for an integer field"},
        {Value::boolean(true), descriptor("n", FieldValueKind::bool_()), true, "a flag"},
        {Value::integer(1), descriptor("n", FieldValueKind::bool_()), false, "a number for a flag"},
        {Value::text("anything at all"), descriptor("t", FieldValueKind::color()), true, "texts are not checked"},
        {Value::text("x"), descriptor("t", FieldValueKind::buttonReference()), true, "references are not looked up"},
        {Value::map({}), descriptor("m", FieldValueKind::map()), true, "a map"},
        {Value::strings({}), descriptor("m", FieldValueKind::map()), false, "a list for a map"},
        {Value::text("x"), descriptor("l", FieldValueKind::list()), false, "a list field takes nothing"},
        {Value::remove(), descriptor("l", FieldValueKind::list()), true, "a removal fits every field"},
        {Value::remove(), descriptor("n", integer, delayRange), true, "a removal fits a range"},
        {Value::text("circle"), descriptor("e", shapes), true, "a choice"},
        {Value::text("Circle"), descriptor("e", shapes), false, "choices match letter case"},
        {Value::strings({"circle"}), descriptor("e", shapes), false, "a list for an enumeration"},
        {Value::strings({}), descriptor("c", rows), true, "an empty choice set"},
        {Value::strings({"tabs", "dock"}), descriptor("c", rows), true, "a choice set"},
        {Value::strings({"dock", "spaces"}), descriptor("c", rows), false, "one element outside the choices"},
        {Value::integer(-1), descriptor("n", integer, delayRange), false, "below the minimum"},
        {Value::integer(0), descriptor("n", integer, delayRange), true, "the minimum"},
        {Value::integer(600000), descriptor("n", integer, delayRange), true, "the maximum"},
        {Value::integer(600001), descriptor("n", integer, delayRange), false, "above the maximum"},
        {Value::number(-1), descriptor("n", number, silenceRange), true, "a sentinel outside the bounds"},
        {Value::integer(-1), descriptor("n", number, silenceRange), true, "an integer sentinel"},
        {Value::number(0), descriptor("n", number, silenceRange), false, "below the minimum with a sentinel"},
        {Value::number(10), descriptor("n", number, silenceRange), true, "inclusive maximum"},
        {Value::number(10.5), descriptor("n", number, silenceRange), false, "above the maximum"},
        {Value::integer(0), descriptor("n", integer, minimumOnly), false, "below an open-ended range"},
        {Value::integer(INT64_MAX), descriptor("n", integer, minimumOnly), true, "an open maximum"},
        {Value::number(nan), descriptor("n", number, silenceRange), false, "NaN against a range"},
        {Value::number(infinity), descriptor("n", number, minimumOnly), true, "infinity on an open side"},
        {Value::number(-infinity), descriptor("n", number, minimumOnly), false, "infinity against a bound"},
        {Value::number(nan), descriptor("n", number), true, "NaN passes a field without a range"},
    };
    for (const AcceptCase& acceptCase : cases) {
        // EXPECT rather than ASSERT, so the remaining rows still run after one has failed.
        EXPECT_EQ(EditOperationApplier::accepts(acceptCase.value, acceptCase.field), acceptCase.accepted)
            << acceptCase.why;
    }
}

// One bad record refuses the whole list. With plain sub-fields, required members must be present
// and not blank, and each member must name a sub-field. In a typed record the type member selects
// the variant first and the other members are judged by that variant, so match passes for beacon
// and fails for vpn.
TEST(FieldValueAcceptance, RecordsPassTheRecordTestOneByOne) {
    // A chain step requires buttonId and limits delay to at most 600000, so 600000 passes and
    // 600001 fails.
    const FieldDescriptor steps = recordsField(RecordFieldDescriptors::chainStep());
    const FieldDescriptor triggers = descriptor("triggers", TriggerFieldDescriptors::pageKind());
    // The typed parameter lets the nested braces below become a vector of records: records({}) is
    // an empty list, while records({{}}) is a list holding one empty record.
    auto records = [](std::vector<EditFieldRecord> list) { return Value::records(std::move(list)); };
    const std::vector<AcceptCase> cases = {
        {records({}), steps, true, "no records"},
        {Value::strings({}), steps, true, "an empty list clears the field"},
        {Value::strings({"b1"}), steps, false, "a list of texts"},
        {records({{{"buttonId", Value::text("b2")}, {"delay", Value::integer(600000)}}}), steps, true, "a step"},
        {records({{{"buttonId", Value::text("b2")}, {"delay", Value::integer(600001)}}}), steps, false,
         "a sub-field out of range"},
        {records({{{"buttonId", Value::text(" \n\t")}}}), steps, false, "a blank required text"},
        {records({{{"delay", Value::integer(5)}}}), steps, false, "a required member missing"},
        {records({{{"buttonId", Value::text("b2")}, {"wait", Value::integer(5)}}}), steps, false,
         "a member without a sub-field"},
        {records({{{"buttonId", Value::text("b2")}, {"delay", Value::number(5)}}}), steps, false,
         "a number for an integer sub-field"},
        {records({{{"buttonId", Value::text("b2")}}, {{"buttonId", Value::strings({})}}}), steps, false,
         "a list inside the second record"},
        {records({{{"buttonId", Value::text("b2")}, {"delay", Value::remove()}}}), steps, false,
         "a removal inside a record"},
        {records({{{"type", Value::text("beacon")}, {"match", Value::text("host")}, {"proximity", Value::integer(2)}}}),
         triggers, true, "a beacon trigger"},
        {records({{{"type", Value::text("vpn")}}}), triggers, true, "a variant without members"},
        {records({{{"type", Value::text("vpn")}, {"match", Value::text("x")}}}), triggers, false,
         "a member the variant lacks"},
        {records({{{"type", Value::text("geo")}, {"lat", Value::number(90.5)}}}), triggers, false,
         "a variant member out of range"},
        {records({{}}), triggers, false, "an empty typed record"},
        {records({{{"match", Value::text("x")}}}), triggers, false, "no type member"},
        {records({{{"type", Value::boolean(true)}}}), triggers, false, "a type that is no text"},
        {records({{{"type", Value::text("moon")}}}), triggers, false, "a type no variant has"},
        {records({{{"type", Value::text("geo")}}}), descriptor("triggers", TriggerFieldDescriptors::sectionKind()),
         false, "a page-only type on a section"},
    };
    for (const AcceptCase& acceptCase : cases) {
        EXPECT_EQ(EditOperationApplier::accepts(acceptCase.value, acceptCase.field), acceptCase.accepted)
            << acceptCase.why;
    }
}

// An expected equals a plain value only if it holds one, so this also fails when the update is
// rejected.
TEST(FieldUpdate, AnEmptyChangeReturnsTheItemUnchanged) { EXPECT_EQ(updateButton(sampleButton(), {}), sampleButton()); }

// One call mixes a removal with a text, an integer and a map. Members the changes do not name,
// such as prompt, must come back as they were.
TEST(FieldUpdate, SetsAndRemovesMembersAndKeepsTheRest) {
    auto button = updateButton(sampleButton(), {{"color", Value::remove()},
                                                {"label", Value::text("New")},
                                                {"confirmTimeout", Value::integer(-1)},
                                                {"metadata", Value::map({{"a", "1"}})}});
    // Stops the test on a rejection, because dereferencing button below requires that it holds a
    // value.
    ASSERT_TRUE(button) << button.error().message;
    ButtonConfig expected = sampleButton();
    expected.color.reset();
    expected.label = "New";
    // -1 is stored as a value of its own and not turned into an absent member.
    expected.confirmTimeout = -1;
    expected.metadata = std::map<std::string, std::string>{{"a", "1"}};
    EXPECT_EQ(*button, expected);
}

// Keys are visited in sorted order and the first one that fails sets the rejection. "visible"
// sorts before "zzz", so the wrong type is reported and the unknown key is not. Upper case sorts
// before lower case, so in the second call the unknown "Visible" is met before the mistyped
// "visible".
TEST(FieldUpdate, TheFirstOffendingKeyInSortedOrderDecides) {
    auto invalid = updateButton(sampleButton(), {{"zzz", Value::integer(1)}, {"visible", Value::text("yes")}});
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), EditRejection::invalidValue("Visible", "b1"));

    auto unknown = updateButton(sampleButton(), {{"Visible", Value::boolean(true)}, {"visible", Value::text("yes")}});
    ASSERT_FALSE(unknown);
    // An unknown key has no descriptor and therefore no label, so the rejection carries the key as
    // given, together with the item kind.
    EXPECT_EQ(unknown.error(), EditRejection::unknownField("Visible", EditItemKind::button, "b1"));
}

TEST(FieldUpdate, IdHostDerivedAndListFieldsAreReadOnly) {
    // Both a new text and a removal are tried, because a removal passes the acceptance check for
    // any kind and would otherwise clear the id.
    for (const Value& value : {Value::text("b2"), Value::remove()}) {
        EXPECT_EQ(updateButton(sampleButton(), {{"id", value}}).error(), EditRejection::readOnlyField("ID", "b1"));
    }
    EXPECT_EQ(updateButton(sampleButton(), {{"groupId", Value::text("g")}}).error(),
              EditRejection::readOnlyField("Section ID", "b1"));
    EXPECT_EQ(updateButton(sampleButton(), {{"hasChildren", Value::remove()}}).error(),
              EditRejection::readOnlyField("Opens a List", "b1"));

    // The two checks differ for a list field: accepts lets a removal through, while updated
    // refuses the change as read-only.
    FieldDescriptor authoredList = descriptor("context", FieldValueKind::list());
    auto list = FieldUpdate::updated(sampleButton(), EditItemKind::button, "b1", {authoredList},
                                     {{"context", Value::remove()}});
    EXPECT_EQ(list.error(), EditRejection::readOnlyField("Label of context", "b1"));

    // Runtime state is editable like authored settings.
    ButtonGroup section = edit_test::group("s1");
    auto collapsed = FieldUpdate::updated(section, EditItemKind::section, "s1", SectionFieldDescriptors::fields(),
                                          {{"collapsed", Value::boolean(true)}});
    ASSERT_TRUE(collapsed);
    EXPECT_EQ(collapsed->collapsed, true);
}

// Both descriptors declare a text kind that disagrees with the item's own record. The values pass
// the acceptance check, and the mismatch shows only when the changed item is read back. It is then
// reported as an invalid value of the changed field.
TEST(FieldUpdate, TheRecordDecoderJudgesTheResult) {
    // "buttons" is required by the section record; removing it cannot decode.
    FieldDescriptor buttons = descriptor("buttons", FieldValueKind::text());
    auto removed = FieldUpdate::updated(edit_test::group("s1"), EditItemKind::section, "s1", {buttons},
                                        {{"buttons", Value::remove()}});
    EXPECT_EQ(removed.error(), EditRejection::invalidValue("Label of buttons", "s1"));

    // A text where the record wants a list of states.
    FieldDescriptor states = descriptor("states", FieldValueKind::text());
    auto mistyped =
        FieldUpdate::updated(sampleButton(), EditItemKind::button, "b1", {states}, {{"states", Value::text("two")}});
    EXPECT_EQ(mistyped.error(), EditRejection::invalidValue("Label of states", "b1"));
}

// JSON has no form for NaN or infinity, so a number field must refuse them; a null in their place
// would lose the value without a word.
TEST(FieldUpdate, NonFiniteNumbersAreRefusedNotWrittenAsNull) {
    // A range would refuse NaN at the acceptance check already. Without one, both numbers get past
    // it and must be stopped when the item is written.
    FieldDescriptor silence = descriptor("silenceTimeout", FieldValueKind::number());
    for (double number : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto button = FieldUpdate::updated(sampleButton(), EditItemKind::button, "b1", {silence},
                                           {{"silenceTimeout", Value::number(number)}});
        ASSERT_FALSE(button) << number;
        EXPECT_EQ(button.error(), EditRejection::invalidValue("Label of silenceTimeout", "b1"));
    }

    // An item that cannot be written as JSON at all fails the check before any change.
    ButtonConfig broken = sampleButton();
    // Written straight into the struct, past the descriptors. The new label is valid in itself, so
    // the rejection is checkFailed with the item id and blames no field.
    broken.silenceTimeout = std::numeric_limits<double>::quiet_NaN();
    auto unchanged = updateButton(broken, {{"label", Value::text("x")}});
    EXPECT_EQ(unchanged.error(), EditRejection::checkFailed("b1"));
}

// A member that holds a removal is dropped from its record, while a removal on its own has no JSON
// value and gives an empty result. The acceptance check refuses removals inside records, so
// jsonValue is called directly here.
TEST(FieldUpdate, RecordsLeaveRemovedMembersOut) {
    auto json = FieldUpdate::jsonValue(Value::records({{{"buttonId", Value::text("b2")}, {"delay", Value::remove()}}}));
    ASSERT_TRUE(json);
    EXPECT_EQ(coding_test::jsonText(*json), R"([{"buttonId":"b2"}])");
    EXPECT_FALSE(FieldUpdate::jsonValue(Value::remove()));
}

// White space is judged by code point and not by byte: U+00A0 and U+2028 take two and three bytes
// in UTF-8 and still count. The empty string is blank as well.
TEST(FieldUpdate, BlankMeansOnlyUnicodeWhiteSpace) {
    EXPECT_TRUE(FieldUpdate::isBlank(""));
    EXPECT_TRUE(FieldUpdate::isBlank(" \t\r\n\u00A0\u2028"));
    EXPECT_FALSE(FieldUpdate::isBlank(" a "));
    // The byte 0xFF never occurs in valid UTF-8. It must count as content, not be skipped as if it
    // were space.
    EXPECT_FALSE(FieldUpdate::isBlank("\xFF"));
}

}  // namespace
}  // namespace corvane

/*
 * Checks the value types that describe editable fields: numeric ranges, platform limits, value
 * kinds, defaults, whole descriptors and the discriminator that picks a record's sub-fields by its
 * type. Much of it is about near misses that must stay distinct, such as an empty list and no
 * list, or an integer default and a number default. The discriminator tests share one small
 * sample, built anew on each call, so comparisons between two samples are by content.
 */
#include "core/editing/FieldDescriptor.h"
#include "core/editing/RecordTypeDiscriminator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

// NaN compares unequal to everything, itself included, so a range has to refuse it without relying
// on a failed bound check.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(NumericRange, BoundsAreInclusiveAndSentinelsLieOutsideThem) {
    struct Case {
        NumericRange range;
        double value;
        bool contained;
    };
    // The sentinel -1 lies below the minimum and is still accepted, while 0, which is nearer to
    // the range, is not. Both ends count as inside: 0.5 and 10 pass, 10.5 fails.
    const NumericRange bounded{.minimum = 0.5, .maximum = 10, .sentinels = {-1}};
    // With no maximum, values have no upper limit, so 1e12 and even infinity pass; 0 fails the
    // minimum and is not a sentinel.
    const NumericRange fromOne{.minimum = 1, .sentinels = {-1}};
    // With neither bound, both infinities are inside and NaN is still refused.
    const NumericRange open{};
    const Case cases[] = {
        {bounded, -1, true},         {bounded, 0.5, true},    {bounded, 10, true},        {bounded, 0, false},
        {bounded, 10.5, false},      {bounded, nan, false},   {bounded, infinity, false}, {fromOne, -1, true},
        {fromOne, 1, true},          {fromOne, 1e12, true},   {fromOne, infinity, true},  {fromOne, 0, false},
        {fromOne, -infinity, false}, {open, -infinity, true}, {open, infinity, true},     {open, nan, false},
    };
    for (const Case& c : cases) {
        // An absent bound is printed as an infinity so that the failure text reads as an interval;
        // sentinels are not part of that text.
        EXPECT_EQ(c.range.contains(c.value), c.contained) << c.value << " in [" << c.range.minimum.value_or(-infinity)
                                                          << ", " << c.range.maximum.value_or(infinity) << "]";
    }
}

// Listing NaN as a sentinel changes nothing. This range has no bounds either, so no bound
// comparison is there to turn the value away.
TEST(NumericRange, NaNSentinelNeverAdmitsNaN) { EXPECT_FALSE((NumericRange{.sentinels = {nan}}).contains(nan)); }

// The version given is the first one that works: iOS(18) refuses 17 and accepts 18. No limit is a
// value of its own, unequal to a limit of 18.
TEST(PlatformAvailability, IOSMinimumIsInclusive) {
    EXPECT_FALSE(PlatformAvailability::iOS(18).isAvailable(17));
    EXPECT_TRUE(PlatformAvailability::iOS(18).isAvailable(18));
    EXPECT_TRUE(PlatformAvailability::allPlatforms().isAvailable(17));
    EXPECT_TRUE(PlatformAvailability::allPlatforms().isAvailable(18));
    EXPECT_EQ(PlatformAvailability::iOS(18).minimumIOSMajor(), 18);
    EXPECT_NE(PlatformAvailability::iOS(18), PlatformAvailability::iOS(17));
    EXPECT_NE(PlatformAvailability::iOS(18), PlatformAvailability::allPlatforms());
}

// A discriminator of two types: "a" with one member, "empty" with none.
RecordTypeDiscriminator sampleDiscriminator() {
    FieldDescriptor member{.key = "match", .label = "Match", .kind = FieldValueKind::text()};
    return RecordTypeDiscriminator{
        .key = "type",
        .label = "Type",
        .help = "What it is.",
        .variants = {{.choice = {.value = "a", .label = "A"}, .subFields = {member}},
                     {.choice = {.value = "empty", .label = "Empty"}, .subFields = {}}},
        .newRecordType = "a",
    };
}

// The type is read from the edit values under the discriminator's own key, "type" in the sample.
// It is returned without checking it against the variants, so "unknown" comes back as it is.
TEST(RecordTypeDiscriminator, TypeIsTheTextAtItsKey) {
    const RecordTypeDiscriminator discriminator = sampleDiscriminator();
    EXPECT_EQ(discriminator.type({{"type", EditFieldValue::text("a")}}), "a");
    EXPECT_EQ(discriminator.type({{"type", EditFieldValue::text("unknown")}}), "unknown");
    // A value of another kind, or a removal, counts as having no type; neither is turned into
    // text.
    EXPECT_EQ(discriminator.type({{"type", EditFieldValue::boolean(true)}}), std::nullopt);
    EXPECT_EQ(discriminator.type({{"type", EditFieldValue::remove()}}), std::nullopt);
    // The text "a" is a valid type name, but it sits under another key and is ignored.
    EXPECT_EQ(discriminator.type({{"match", EditFieldValue::text("a")}}), std::nullopt);
}

// The result is a pointer so that two answers stay apart: a known type without sub-fields gives an
// empty list, an unknown type gives null. Callers must test for null before reading the list.
TEST(RecordTypeDiscriminator, SubFieldsTellAnEmptyVariantFromNone) {
    const RecordTypeDiscriminator discriminator = sampleDiscriminator();
    // Stops the test before the dereference that follows if the variant isn't found.
    ASSERT_NE(discriminator.subFields("a"), nullptr);
    EXPECT_EQ(discriminator.subFields("a")->size(), 1u);
    ASSERT_NE(discriminator.subFields("empty"), nullptr);
    EXPECT_TRUE(discriminator.subFields("empty")->empty());
    EXPECT_EQ(discriminator.subFields("A"), nullptr) << "type names compare exactly";
    EXPECT_EQ(discriminator.subFields("nope"), nullptr);
}

// The variants become the choices in their own order, and the key, label and help text are carried
// over from the discriminator.
TEST(RecordTypeDiscriminator, DescriptorIsARequiredEnumerationOfTheVariants) {
    const RecordTypeDiscriminator discriminator = sampleDiscriminator();
    const std::vector<EditingChoice> choices = {{.value = "a", .label = "A"}, {.value = "empty", .label = "Empty"}};
    EXPECT_EQ(discriminator.choices(), choices);
    // The members are given by position, so this list depends on their order in FieldDescriptor;
    // moving a member there means moving its value here.
    EXPECT_EQ(discriminator.descriptor(), (FieldDescriptor{
                                              "type",
                                              "Type",
                                              FieldValueKind::enumeration(choices),
                                              true,
                                              FieldDefault::none(),
                                              InspectorSection::essential,
                                              FieldOrigin::authored,
                                              "What it is.",
                                              true,
                                              PlatformAvailability::allPlatforms(),
                                              std::nullopt,
                                          }));
}

// Each copy differs from the base in a single member, so an inequality can be put down to that
// member.
TEST(FieldDescriptor, EqualityComparesEveryMember) {
    const FieldDescriptor base{.key = "k", .label = "K", .kind = FieldValueKind::bool_(), .help = "One."};
    FieldDescriptor otherHelp = base;
    otherHelp.help = "Two.";
    EXPECT_NE(base, otherHelp);
    FieldDescriptor otherRange = base;
    // A range without bounds or sentinels is still a range, and so differs from having none, as in
    // the base.
    otherRange.numericRange = NumericRange{};
    EXPECT_NE(base, otherRange);
    EXPECT_EQ(base, FieldDescriptor(base));
}

TEST(FieldValueKind, CasesWithEqualPayloadsDiffer) {
    const std::vector<EditingChoice> choices = {{.value = "x", .label = "X"}};
    // The same choices in both, so the case alone has to make the two values unequal.
    EXPECT_NE(FieldValueKind::enumeration(choices), FieldValueKind::choiceSet(choices));
    EXPECT_NE(FieldValueKind::text(), FieldValueKind::multilineText());
    // Both have an empty field list; the discriminator is what tells them apart.
    EXPECT_NE(FieldValueKind::records({}), FieldValueKind::records({}, sampleDiscriminator()));
    EXPECT_EQ(*FieldValueKind::records({}, sampleDiscriminator()).discriminator(), sampleDiscriminator());
    // Asking a kind that holds no choices gives an empty list, so callers can loop over it without
    // testing the case first.
    EXPECT_TRUE(FieldValueKind::map().choices().empty());
    EXPECT_EQ(FieldValueKind::choiceSet(choices).tag(), FieldValueKind::Case::choiceSet);
}

TEST(FieldDefault, PayloadsBelongToTheirCase) {
    EXPECT_EQ(FieldDefault::integer(1).integerValue(), 1);
    // No conversion between payloads: an integer default of 1 gives nothing when read as a number,
    // and the next line keeps it unequal to 1.0.
    EXPECT_EQ(FieldDefault::integer(1).numberValue(), std::nullopt);
    EXPECT_NE(FieldDefault::integer(1), FieldDefault::number(1.0));
    // A default of false is a real default and must not be mistaken for having none.
    EXPECT_NE(FieldDefault::bool_(false), FieldDefault::none());
    EXPECT_NE(FieldDefault::none(), FieldDefault::inherited());
    EXPECT_EQ(FieldDefault::inherited().tag(), FieldDefault::Case::inherited);
    ASSERT_NE(FieldDefault::text("once").textValue(), nullptr);
    // The temporary default lives until the end of the full expression, so the pointer is read in
    // time. Keeping it for a later statement would need a named FieldDefault.
    EXPECT_EQ(*FieldDefault::text("once").textValue(), "once");
    EXPECT_EQ(*FieldDefault::strings({"app"}).stringsValue(), std::vector<std::string>{"app"});
    EXPECT_EQ(FieldDefault::bool_(true).boolValue(), true);
}

// The size is part of the std::array type, so adding a case to either enumeration stops this test
// from compiling until the list is extended.
TEST(FieldDescriptorEnumerations, AllCasesInDeclarationOrder) {
    EXPECT_EQ(codec::allCases<InspectorSection>(),
              (std::array{InspectorSection::essential, InspectorSection::appearance, InspectorSection::advanced}));
    EXPECT_EQ(codec::allCases<FieldOrigin>(),
              (std::array{FieldOrigin::authored, FieldOrigin::runtimeState, FieldOrigin::hostDerived}));
}

}  // namespace
}  // namespace corvane

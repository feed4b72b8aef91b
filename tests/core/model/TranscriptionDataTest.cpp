/*
 * Decodes transcription histories from JSON and YAML and compares the rewritten text, the error
 * kinds and the error paths. Comparing whole strings pins key order as well as content.
 */
#include "core/model/TranscriptionData.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace coding_test;
using Kind = codec::DecodingError::Kind;

// The absent accent color is left out instead of being written as null, while the empty list still
// appears as [].
TEST(TranscriptionData, EmptyHistoryWritesEntriesButNoAccentColor) {
    TranscriptionData history{.buttonId = "dictate"};
    EXPECT_EQ(jsonText(history), R"({"buttonId":"dictate","entries":[]})");
}

TEST(TranscriptionData, RoundTripsInKeyOrder) {
    const char* json =
        R"({"buttonId":"memo","accentColor":"#FF9500","entries":[{"timestamp":"2024-05-01_10-00-00","date":"May 1","text":"one"},)"
        R"({"timestamp":"2024-05-01_09-00-00","date":"May 1","text":"two"}]})";
    auto history = fromJSON<TranscriptionData>(json);
    ASSERT_TRUE(history) << history.error().describe();
    EXPECT_EQ(jsonText(*history), json);
    // An entry takes its id from its timestamp, so the second entry answers with its own 09-00-00
    // stamp.
    EXPECT_EQ(history->entries[1].id(), "2024-05-01_09-00-00");
    expectYAMLRoundTrip(*history);
}

TEST(TranscriptionData, MissingOrMistypedKeysFail) {
    auto noDate = fromJSON<TranscriptionEntry>(R"({"timestamp":"t","text":"x"})");
    ASSERT_FALSE(noDate);
    EXPECT_EQ(noDate.error().kind, Kind::KeyNotFound);
    EXPECT_EQ(noDate.error().key, "date");

    // The timestamp is a number where text is needed; the path counts entries from zero, hence
    // entries.0.
    auto badEntry =
        fromJSON<TranscriptionData>(R"({"buttonId":"b","entries":[{"timestamp":1,"date":"d","text":"x"}]})");
    ASSERT_FALSE(badEntry);
    EXPECT_EQ(badEntry.error().pathText(), "entries.0.timestamp");

    // The accent color is present here, so the missing list is the one thing left to fail on.
    auto noEntries = fromYAML<TranscriptionData>("buttonId: b\naccentColor: red\n");
    ASSERT_FALSE(noEntries);
    EXPECT_EQ(noEntries.error().key, "entries");
}

TEST(TranscriptionData, EntriesDifferingOnlyInTimestampDiffer) {
    TranscriptionEntry first{.timestamp = "a", .date = "today", .text = "same"};
    TranscriptionEntry second{.timestamp = "b", .date = "today", .text = "same"};
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace corvane

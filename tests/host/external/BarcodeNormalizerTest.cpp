#include "host/external/BarcodeNormalizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using BarcodeNormalizer::NormalizationError;
using BarcodeNormalizer::normalize;

struct NormalizedCase {
    std::string scanned;
    std::string expected;
};

TEST(BarcodeNormalizerTest, ExpandsEveryUPCERuleAndKeepsLongerCodes) {
    const std::vector<NormalizedCase> cases = {
        // UPC-E, one code per row of the expansion table (N D1..D6 C).
        {"01234507", "012000003457"},  // rule 0: D1 D2 D6 00 / 00 D3 D4 D5
        {"01234518", "012100003458"},  // rule 1
        {"01234529", "012200003459"},  // rule 2
        {"01234531", "012300000451"},  // rule 3: D1 D2 D3 00 / 000 D4 D5
        {"01234542", "012340000052"},  // rule 4: D1 D2 D3 D4 0 / 0000 D5
        {"01234553", "012345000053"},  // rule 5: D1..D5 / 0000 D6
        {"01234565", "012345000065"},  // rule 6
        {"11234597", "112345000097"},  // rule 9, number system 1 copied as it is
        {"01234560", "012345000060"},  // wrong check digit: expanded all the same
        {"0 1234-565", "012345000065"},
        // UPC-A that lost its leading zero, UPC-A, EAN-13.
        {"12345678901", "012345678901"},
        {"0-12345-67890-5", "012345678905"},
        {"ABC 0123-4567-8905 x", "012345678905"},
        {"4006381333931", "4006381333931"},
        // Numerals of other scripts count and pass through unchanged.
        {"٠١٢٣٤٥٦٧٨٩٠١", "٠١٢٣٤٥٦٧٨٩٠١"},
        {"12345678901½", "12345678901½"},
        {"一2345678901", "0一2345678901"},
        {"0１234507", "0１2000003457"},
    };
    for (const auto& [scanned, expected] : cases) {
        SCOPED_TRACE(scanned);
        EXPECT_EQ(normalize(scanned), expected);
    }
}

TEST(BarcodeNormalizerTest, OtherLengthsAreRefusedWithTheirCount) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"123456789", 9}, {"1234567890", 10}, {"12345678901234", 14}, {"", 0}, {"no digits here", 0}, {"1234567", 7}};
    for (const auto& [scanned, count] : cases) {
        SCOPED_TRACE(scanned);
        EXPECT_EQ(normalize(scanned), std::unexpected(NormalizationError::invalidLength(count)));
    }
    EXPECT_EQ(normalize("12345-67890").error().describe(),
              "Invalid barcode length: 10 digits (expected 8, 11, 12, or 13)");
}

TEST(BarcodeNormalizerTest, UPCEWithANonASCIIRuleDigitIsAnInvalidPayload) {
    const auto result = normalize("012345５7");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), NormalizationError::invalidFormat("Invalid UPC-E payload"));
    EXPECT_EQ(result.error().describe(), "Invalid barcode format: Invalid UPC-E payload");
    EXPECT_EQ(BarcodeNormalizer::expandUPCE("0123456"),
              std::unexpected(NormalizationError::invalidFormat("UPC-E must be 8 digits")));
}

}  // namespace
}  // namespace corvane

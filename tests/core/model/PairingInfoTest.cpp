#include "core/model/PairingInfo.h"

#include "core/codec/JSONText.h"
#include "core/model/Base64.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Clock = PairingInfo::Clock;
using std::chrono::seconds;

const Clock::time_point now{seconds(1'765'000'000)};  // some fixed moment in 2025
// The same moment counted from 2001-01-01 UTC, which is Unix time 978307200: 786692800. Both
// operands are whole and far below 2^53, so the double is exact and can be compared without a
// tolerance.
const double nowStamp = 1'765'000'000.0 - 978'307'200.0;

// The quarter second is exact in binary, so the timestamp prints and compares without rounding.
// The apostrophe and the space in the name show up in the URL form as escapes.
PairingInfo sample() { return PairingInfo{1, "192.168.1.20", 9100, "Ada's Mac", 787000000.25}; }

// Wraps any text, even malformed JSON, in valid Base64, so that a refusal must come from the JSON
// step and not from the Base64 step.
std::string qrOf(std::string_view json) { return Base64::encode(json); }

// ---- Dates ----

TEST(PairingInfoTest, TimestampsCountSecondsFrom2001) {
    EXPECT_EQ(PairingInfo::timestampFrom(Clock::time_point(seconds(978307200))), 0.0);
    EXPECT_EQ(PairingInfo::timestampFrom(now), nowStamp);
    PairingInfo info = sample();
    info.timestamp = nowStamp;
    EXPECT_EQ(info.date(), now);
    // None of these fits a time point, and in C++ converting such a double to an integer type is
    // undefined, so date() has to answer with absence.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        info.timestamp = bad;
        EXPECT_FALSE(info.date().has_value()) << bad;
    }
}

// ---- URL form ----

TEST(PairingInfoTest, ToURLWritesTheFourItemsInOrder) {
    // A space is written as %20, not "+", because the reader keeps "+" as a plus sign. The
    // timestamp is not among the items.
    EXPECT_EQ(sample().toURL(), "corvane://pair?v=1&host=192.168.1.20&port=9100&name=Ada%27s%20Mac");
}

TEST(PairingInfoTest, URLRoundTripRestoresEveryValueExactly) {
    // The first name holds the query's own delimiters and a literal "%25", which must go out as
    // "%2525" or it would come back as "%". The others show that writing and reading don't check
    // ranges: an empty host, port -5 and version -3 survive.
    const std::vector<PairingInfo> infos = {
        {1, "fe80::1%en0", 9100, "a&b=c+d %25 / ? # é 🙂", 0},
        {7, "", -5, "", 0},
        {-3, "host.local", 65535, "Mac\tmini\n", 0},
    };
    for (const auto& info : infos) {
        const auto url = info.toURL();
        ASSERT_TRUE(url.has_value());
        const auto read = PairingInfo::fromURL(*url, now);
        ASSERT_TRUE(read.has_value()) << *url;
        // Fields are compared one by one because the timestamp differs by design: 0 goes in, and
        // the read payload gets the stamp of the moment passed in.
        EXPECT_EQ(read->version, info.version);
        EXPECT_EQ(read->host, info.host);
        EXPECT_EQ(read->port, info.port);
        EXPECT_EQ(read->name, info.name);
    }
}

TEST(PairingInfoTest, FromURLReadsItemsWithFallbacks) {
    struct Case {
        const char* url;
        std::int64_t version;
        const char* host;
        std::int64_t port;
        const char* name;
    };
    // A version that is absent, empty or not an integer becomes 1, and an absent name becomes
    // "Corvane Host", while a present empty name stays empty. Items split at the first "=", so
    // "host=a=b" gives "a=b". An item without "=" is dropped before duplicates are looked for,
    // which is why "host&host=h" passes. User, port number and fragment of the URL have no
    // influence.
    const Case cases[] = {
        {"corvane://pair?v=2&host=h&port=9100&name=Mac", 2, "h", 9100, "Mac"},
        {"corvane://pair?host=h&port=%2B9100", 1, "h", 9100, "Corvane Host"},
        {"corvane://pair?host=h&port=+9100", 1, "h", 9100, "Corvane Host"},  // "+" is no space
        {"corvane://pair?host=h&port=-5", 1, "h", -5, "Corvane Host"},
        {"corvane://pair?host=h&port=9223372036854775807", 1, "h", INT64_MAX, "Corvane Host"},
        {"corvane://pair?host=h&port=-9223372036854775808", 1, "h", INT64_MIN, "Corvane Host"},
        {"corvane://pair?v=&host=h&port=1", 1, "h", 1, "Corvane Host"},
        {"corvane://pair?v=abc&host=h&port=1", 1, "h", 1, "Corvane Host"},
        {"corvane://pair?v=1.5&host=h&port=1", 1, "h", 1, "Corvane Host"},
        {"corvane://pair?v=0&host=h&port=1", 0, "h", 1, "Corvane Host"},
        {"corvane://pair?v&host=h&port=1", 1, "h", 1, "Corvane Host"},
        {"corvane://pair?host=h&port=1&name=", 1, "h", 1, ""},
        {"corvane://pair?host=&port=1", 1, "", 1, "Corvane Host"},
        {"corvane://pair?host&host=h&port=1", 1, "h", 1, "Corvane Host"},  // no "=": dropped
        {"corvane://pair?&&host=h&&port=1&", 1, "h", 1, "Corvane Host"},
        {"corvane://pair?host=a=b&port=1&extra=x", 1, "a=b", 1, "Corvane Host"},
        {"corvane://pair?host=h&port=1#v=9", 1, "h", 1, "Corvane Host"},
        {"corvane://pair/?host=h&port=1", 1, "h", 1, "Corvane Host"},
        {"corvane://user@pair:80?host=h&port=1", 1, "h", 1, "Corvane Host"},
        {"corvane://pair?host=%F0%9F%99%82&port=1&name=caf%C3%A9", 1, "🙂", 1, "café"},
    };
    for (const auto& c : cases) {
        const auto info = PairingInfo::fromURL(c.url, now);
        ASSERT_TRUE(info.has_value()) << c.url;
        EXPECT_EQ(*info, (PairingInfo{c.version, c.host, c.port, c.name, nowStamp})) << c.url;
    }
}

TEST(PairingInfoTest, FromURLRefusesOtherURLsAndBadItems) {
    // Host and port have no fallback, so a missing or unreadable one refuses the whole URL. Scheme
    // and host match case-sensitively, and only ASCII digits count. A port one past either 64-bit
    // limit is refused, not wrapped or clamped.
    const char* refused[] = {
        "https://pair?host=h&port=1",
        "CORVANE://pair?host=h&port=1",
        "corvane://Pair?host=h&port=1",
        "corvane://pairing?host=h&port=1",
        "corvane:pair?host=h&port=1",  // no host at all
        "corvane://pair",              // no query
        "corvane://pair?",
        "corvane://pair?port=1",
        "corvane://pair?host=h",
        "corvane://pair?host=h&port",
        "corvane://pair?host=h&port=",
        "corvane://pair?host=h&port=abc",
        "corvane://pair?host=h&port=9100%20",  // digits followed by a space
        "corvane://pair?host=h&port=9223372036854775808",
        "corvane://pair?host=h&port=-9223372036854775809",
        "corvane://pair?host=h&port=+-1",
        "corvane://pair?host=h&port=%EF%BC%91",  // full-width digit one
        "corvane://pair?host=a&host=b&port=1",   // a named value twice
        "corvane://pair?host=h&port=1&port=1",
        "corvane://pair?host=h h&port=1",  // a raw space is no URL
        "corvane://pair?host=%zz&port=1",
        "corvane://pair?host=%F&port=1",
        "corvane://pair?host=%FF&port=1",  // decodes to invalid UTF-8
        "corvane://pair:x?host=h&port=1",
        "pair?host=h&port=1",
        "",
    };
    for (const char* url : refused) EXPECT_FALSE(PairingInfo::fromURL(url, now).has_value()) << url;
}

TEST(PairingInfoTest, PayloadReadFromURLIsRecentAtOnce) {
    const auto info = PairingInfo::fromURL("corvane://pair?host=h&port=9100", now);
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->isRecent(now));
    EXPECT_TRUE(info->isValid());
}

// ---- Tests ----

TEST(PairingInfoTest, IsValidNeedsAHostAndAPortInRange) {
    struct Case {
        const char* host;
        std::int64_t port;
        bool valid;
    };
    // Both ends of 1 to 65535 are valid, and an empty host fails even with a good port.
    const Case cases[] = {
        {"h", 1, true}, {"h", 65535, true}, {"h", 0, false}, {"h", 65536, false}, {"h", -5, false}, {"", 9100, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ((PairingInfo{1, c.host, c.port, "n", 0}.isValid()), c.valid) << c.host << ":" << c.port;
}

TEST(PairingInfoTest, IsRecentWithinAnHourIncludingTheFuture) {
    struct Case {
        double age;
        bool recent;
    };
    // The limit is exclusive: 3599.5 seconds is recent, 3600 is not. A negative age is a payload
    // stamped in the future, here by a day, as when the sender's clock runs ahead; it counts as
    // recent.
    const Case cases[] = {{0, true}, {3599.5, true}, {3600, false}, {7200, false}, {-86400, true}};
    for (const auto& c : cases) {
        const PairingInfo info{1, "h", 1, "n", nowStamp - c.age};
        EXPECT_EQ(info.isRecent(now), c.recent) << c.age;
    }
    // Ordered comparisons with NaN are false, so a check phrased as "not too old" would wrongly
    // accept this one.
    EXPECT_FALSE((PairingInfo{1, "h", 1, "n", std::nan("")}.isRecent(now)));
}

// ---- QR string ----

TEST(PairingInfoTest, QRStringIsBase64OfCompactJSONInFieldOrder) {
    const auto qr = sample().toQRString();
    ASSERT_TRUE(qr.has_value());
    const auto bytes = Base64::decode(*qr);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
              R"({"version":1,"host":"192.168.1.20","port":9100,"name":"Ada's Mac","timestamp":787000000.25})");
}

TEST(PairingInfoTest, WholeTimestampIsStillWrittenAsADouble) {
    PairingInfo info = sample();
    // A whole number is the risky case: written as plain 787000000 it would read back as an
    // integer, so the text must keep a mark of being a double.
    info.timestamp = 787000000.0;
    const auto bytes = Base64::decode(*info.toQRString());
    const auto value = parseJSON(std::string(bytes->begin(), bytes->end()));
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(value->find("timestamp")->isDouble());
}

TEST(PairingInfoTest, QRStringRoundTripKeepsEveryField) {
    // Covers values that lose data easily: quotes and a backslash that need JSON escapes,
    // INT64_MAX, which a double can't hold exactly, and fractions such as -1/3 that survive only
    // if enough digits are written.
    const std::vector<PairingInfo> infos = {
        sample(),
        {2, "", 0, "\"quoted\" \\ é 🙂", -1.0 / 3.0},
        {-1, "h", INT64_MAX, "n", nowStamp + 0.000123},
    };
    for (const auto& info : infos) {
        const auto qr = info.toQRString();
        ASSERT_TRUE(qr.has_value());
        // Compares the optional itself, so a failed read counts as a mismatch and nothing is
        // dereferenced.
        EXPECT_EQ(PairingInfo::fromQRString(*qr), info) << *qr;
    }
}

// JSON has no way to write infinity or NaN, so the whole string is absent.
TEST(PairingInfoTest, QRStringOfNonFiniteTimestampIsAbsent) {
    PairingInfo info = sample();
    info.timestamp = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(info.toQRString().has_value());
}

TEST(PairingInfoTest, FromQRStringReadsIntOrDoubleTimestampsAndIgnoresUnknownKeys) {
    // Key order is free, the unknown array is skipped, and the integer timestamp widens to
    // 787000000.0.
    const auto info = PairingInfo::fromQRString(
        qrOf(R"({"extra":[1],"timestamp":787000000,"name":"n","port":9100,"host":"h","version":1})"));
    EXPECT_EQ(info, (PairingInfo{1, "h", 9100, "n", 787000000.0}));
}

TEST(PairingInfoTest, FromQRStringRefusesBadBase64AndBadJSON) {
    const std::string good = *sample().toQRString();
    // Unlike the URL form, this one has no fallbacks: a missing version refuses the string, and
    // nothing is converted between text and numbers. The line break goes in after 8 characters, a
    // whole number of Base64 groups, so only the break itself is at fault. The last port is 2^64 -
    // 1, beyond a signed 64-bit integer.
    const std::string refused[] = {
        good.substr(0, 8) + "\n" + good.substr(8),
        good + " ",
        "not base64!",
        qrOf("not json"),
        qrOf(R"([1,"h",9100,"n",0.5])"),
        qrOf(R"({"version":1,"host":"h","port":9100,"name":"n"})"),  // no timestamp
        qrOf(R"({"version":1,"host":"h","port":9100,"name":"n","timestamp":null})"),
        qrOf(R"({"host":"h","port":9100,"name":"n","timestamp":1.5})"),
        qrOf(R"({"version":1,"host":"h","port":"9100","name":"n","timestamp":1.5})"),
        qrOf(R"({"version":1,"host":42,"port":9100,"name":"n","timestamp":1.5})"),
        qrOf(R"({"version":1,"host":"h","port":9100,"name":"n","timestamp":"1.5"})"),
        qrOf(R"({"version":1.5,"host":"h","port":9100,"name":"n","timestamp":1.5})"),
        qrOf(R"({"version":1,"host":"h","port":18446744073709551615,"name":"n","timestamp":1.5})"),
    };
    for (const auto& text : refused) EXPECT_FALSE(PairingInfo::fromQRString(text).has_value()) << text;
}

}  // namespace
}  // namespace corvane

/*
 * Converts bytes to padded base64 and back. Encoding passes through up to three loops, each
 * starting at the offset where the one before stopped: 24 bytes a step with AVX2 where the
 * processor has it, then six, then three, and at last a padded group for one or two leftover
 * bytes. Decoding takes four characters at a time and gives up at the first one outside the
 * alphabet. The look-up tables for both directions are derived from the one alphabet at compile
 * time.
 */
#include "core/model/Base64.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace corvane::Base64 {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Lies outside 0 to 63, so it cannot be mistaken for a decoded sextet.
constexpr std::uint8_t invalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(invalid);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto decodeTable = makeDecodeTable();

// The two characters of every 12-bit value: a screenshot's hundreds of kilobytes are encoded
// with half the look-ups of one character at a time.
constexpr auto sextetPairs = [] {
    std::array<std::array<char, 2>, 4096> table{};
    // The upper six bits choose the first character: 1232 is 19 * 64 + 16, which gives "TQ".
    for (std::size_t value = 0; value < table.size(); ++value)
        table[value] = {alphabet[value >> 6], alphabet[value & 0x3F]};
    return table;
}();

std::uint64_t bigEndian64(const std::uint8_t* bytes) {
    std::uint64_t value;
    // Copying allows any alignment, which matters because the encoder advances by six bytes.
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::little) value = std::byteswap(value);
    return value;
}

// The cast keeps the index within 0 to 255 where char is signed.
std::uint8_t sextet(char c) { return decodeTable[static_cast<unsigned char>(c)]; }

}  // namespace

#if defined(__x86_64__)
namespace {

// Encodes 24 bytes a step into 32 characters with AVX2 while 28 bytes remain to be read;
// returns how many bytes it encoded. Each 128-bit half takes 12 bytes: a shuffle spreads
// every three of them over four, two multiplications move the four sextets into place, and
// a table maps each sextet's range to the offset that makes it its character.
__attribute__((target("avx2"))) std::size_t encodeWithAVX2(std::span<const std::uint8_t> bytes, char* out) {
    // The arguments run from the highest byte down, so bytes a, b, c of a group land in memory as
    // b, a, c, b: two little-endian words holding a,b and b,c.
    const __m256i spread = _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1,  //
                                           10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    const __m256i offsets = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                             '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,  //
                                             'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                             '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    std::size_t done = 0;
    // The second load ends 28 bytes past done although a step consumes only 24, hence the stricter
    // bound.
    for (; done + 28 <= bytes.size(); done += 24, out += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + done));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + done + 12));
        const __m256i groups =
            _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), spread);
        // The high half of a product with 0x0040 is a right shift by 10, with 0x0400 one by 6;
        // this puts the first and third sextets in bytes 0 and 2.
        const __m256i upper =
            _mm256_mulhi_epu16(_mm256_and_si256(groups, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
        // The low half shifts left by 4 and by 8, which puts the second and fourth sextets in
        // bytes 1 and 3.
        const __m256i lower =
            _mm256_mullo_epi16(_mm256_and_si256(groups, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
        const __m256i sextets = _mm256_or_si256(upper, lower);
        // 0..25 -> 13 ('A'), 26..51 -> 0 ('a'), 52..61 -> 1..10 ('0'), 62 -> 11 ('+'), 63 -> 12 ('/').
        __m256i range = _mm256_subs_epu8(sextets, _mm256_set1_epi8(51));
        // The saturating subtraction gives 0 for all of 0..51, so this comparison is needed to
        // tell the capitals from the small letters.
        range = _mm256_or_si256(
            range, _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), sextets), _mm256_set1_epi8(13)));
        const __m256i characters = _mm256_add_epi8(_mm256_shuffle_epi8(offsets, range), sextets);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), characters);
    }
    return done;
}

}  // namespace
#endif

void encodeTo(std::span<const std::uint8_t> bytes, char* out) {
    const auto writePair = [&out](std::uint64_t twelveBits) {
        std::memcpy(out, sextetPairs[twelveBits & 0xFFF].data(), 2);
        out += 2;
    };
    std::size_t i = 0;
#if defined(__x86_64__)
    static const bool hasAVX2 = __builtin_cpu_supports("avx2");
    if (hasAVX2) {
        i = encodeWithAVX2(bytes, out);
        // The count is a multiple of 24, so the division is exact: 48 bytes make 64 characters.
        out += i / 3 * 4;
    }
#endif
    // Six bytes a step, read as one eight-byte load while two more bytes follow them.
    for (; i + 8 <= bytes.size(); i += 6) {
        // Only the top 48 bits are encoded; the low 16 are read again by the next step.
        const std::uint64_t group = bigEndian64(bytes.data() + i);
        writePair(group >> 52);
        writePair(group >> 40);
        writePair(group >> 28);
        writePair(group >> 16);
    }
    // At most seven bytes are left here, so this runs at most twice.
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | std::uint32_t{bytes[i + 2]};
        writePair(group >> 12);
        writePair(group);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return;
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    // A single leftover byte 0x4D makes the group 0x4D0000, sextets 19 and 16, and so "TQ==".
    out[0] = alphabet[(group >> 18) & 0x3F];
    out[1] = alphabet[(group >> 12) & 0x3F];
    out[2] = rest == 2 ? alphabet[(group >> 6) & 0x3F] : '=';
    out[3] = '=';
}

std::string encode(std::span<const std::uint8_t> bytes) {
    std::string out(encodedLength(bytes.size()), '\0');
    encodeTo(bytes, out.data());
    return out;
}

std::string encode(std::string_view bytes) {
    return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    // Empty text passes and yields an empty vector, not nullopt.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool lastGroup = i + 4 == text.size();
        std::size_t padding = 0;
        if (lastGroup) {
            // An "=" in third place without one in fourth counts as no padding and fails at the
            // look-up below.
            if (text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        }
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4 - padding; ++k) {
            const std::uint8_t value = sextet(text[i + k]);
            if (value == invalid) return std::nullopt;  // also a stray "="
            group |= std::uint32_t{value} << (18 - 6 * k);
        }
        // Two characters carry one byte, three carry two and four carry three, so "TQ==" yields
        // just 0x4D.
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

}  // namespace corvane::Base64

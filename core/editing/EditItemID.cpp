/*
 * Builds and checks ids made of a kind's raw text, a hyphen and eight hex digits. The forms
 * without a generator open a random device for the call and pass it to the header's templates,
 * which draw a value and end in format.
 */
#include "core/editing/EditItemID.h"

#include "core/codec/EnumCoding.h"

#include <algorithm>
#include <array>

namespace corvane::EditItemID {
namespace {

constexpr std::size_t suffixLength = 8;

bool isLowercaseHexDigit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f');
}

}  // namespace

std::string format(EditItemKind kind, std::uint32_t value) {
    static constexpr std::string_view digits = "0123456789abcdef";
    std::array<char, suffixLength> suffix{};
    // Fills from the last place backwards, lowest four bits first, so leading zeros stay: 0x2a
    // gives "0000002a".
    for (std::size_t position = suffixLength; position-- > 0; value >>= 4) suffix[position] = digits[value & 0xF];
    std::string id(codec::rawText(kind));
    id += '-';
    id.append(suffix.data(), suffix.size());
    return id;
}

std::string generate(EditItemKind kind) {
    std::random_device device;
    return generate(kind, device);
}

std::string regenerate(std::string_view existing, EditItemKind kind, std::uint32_t drawn) {
    std::string id = format(kind, drawn);
    if (id != existing) return id;
    // The suffix now differs: drawing ffffffff against "page-ffffffff" gives "page-00000000".
    return format(kind, drawn + 1);  // unsigned arithmetic wraps to 0
}

std::string regenerate(std::string_view existing, EditItemKind kind) {
    std::random_device device;
    return regenerate(existing, kind, device);
}

bool isWellFormed(std::string_view candidate, std::optional<EditItemKind> expected) {
    std::size_t hyphen = candidate.rfind('-');
    if (hyphen == std::string_view::npos) return false;
    auto kind = codec::enumFromRawText<EditItemKind>(candidate.substr(0, hyphen));
    // "chromeRow" is a valid raw text and parses as a kind, so it needs its own refusal.
    if (!kind || *kind == EditItemKind::chromeRow) return false;
    if (expected && *kind != *expected) return false;
    std::string_view suffix = candidate.substr(hyphen + 1);
    return suffix.size() == suffixLength && std::ranges::all_of(suffix, isLowercaseHexDigit);
}

}  // namespace corvane::EditItemID

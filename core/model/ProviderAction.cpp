/*
 * Hashes the same five fields that the defaulted `operator==` compares, so equal actions hash
 * alike; a field added to one must be considered for the other.
 */
#include "core/model/ProviderAction.h"

namespace {

// The shifts of `seed` make the result depend on the order of the calls.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::size_t std::hash<corvane::ProviderAction>::operator()(const corvane::ProviderAction& action) const noexcept {
    std::hash<std::string> text;
    std::hash<std::optional<std::string>> optionalText;
    std::hash<std::optional<bool>> optionalFlag;
    std::size_t seed = text(action.id);
    combine(seed, text(action.label));
    combine(seed, optionalText(action.icon));
    combine(seed, std::hash<bool>{}(action.destructive));
    combine(seed, optionalFlag(action.confirm));
    return seed;
}

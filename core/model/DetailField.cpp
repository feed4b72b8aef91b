/*
 * Hashes the same five fields that DetailField's equality compares, so equal values hash alike.
 */
#include "core/model/DetailField.h"

namespace {

// Mixing in the shifted seed makes the order of the calls matter.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::size_t std::hash<corvane::DetailField>::operator()(const corvane::DetailField& field) const noexcept {
    std::hash<std::string> text;
    std::hash<std::optional<std::string>> optionalText;
    std::size_t seed = text(field.id);
    combine(seed, text(field.label));
    combine(seed, text(field.value));
    combine(seed, optionalText(field.icon));
    combine(seed, optionalText(field.valueType));
    return seed;
}

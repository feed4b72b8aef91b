/*
 * Builds an injection block with its cooldown forced into range: 9000 becomes 5000, and -1 becomes
 * 0.
 */
#include "core/model/InjectionConfig.h"

#include <algorithm>

namespace corvane {

InjectionConfig::InjectionConfig(InjectionMode mode, bool plainText, bool appendNewline, std::int64_t cooldownMs)
    : mode(mode),
      plainText(plainText),
      appendNewline(appendNewline),
      cooldownMs(std::clamp(cooldownMs, minCooldownMs, maxCooldownMs)) {}

}  // namespace corvane

#pragma once

#include "core/model/Config.h"
#include "core/services/ConfigDiff.h"

#include <optional>

namespace corvane {

// What the phones get when the configured deck changed outside a full load: the whole deck, a
// diff from the deck they have, or nothing; each choice is logged.
namespace DeckChangeAnnouncement {

// What changed the deck: an outside save of the file, a provider's push, a full load's discovery.
enum class Origin { fileChange, discoveryPush, discoveryRun };

struct Outcome {
    bool send = false;
    // With `send`: the diff to send, or none for the whole deck.
    std::optional<ConfigDiff> diff;
};

// No previous deck, or one the diff engine cannot compare, sends the whole deck; a diff
// without changes sends nothing; at most the diff engine's limit of changes sends the diff;
// more send the whole deck.
Outcome decide(const std::optional<Config>& previous, const Config& current, Origin origin);

}  // namespace DeckChangeAnnouncement

}  // namespace corvane

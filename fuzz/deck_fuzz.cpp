// Arbitrary bytes as a deck file, down the deck road: the YAML layer's node tree, the deck and
// its discovery block, validation, the manifest and what phones receive. A deck that decodes
// must write JSON and YAML texts that decode to the same deck, and everything bound for a
// phone must have a JSON text that reads back as the same message.

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/model/Config.h"
#include "core/model/DiscoveryConfig.h"
#include "core/protocol/ServerMessage.h"
#include "core/services/ConfigDiffEngine.h"
#include "core/services/ConfigValidator.h"
#include "core/yaml/Parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace corvane;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "deck_fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void requireJSONRoundTrip(const Config& deck) {
    auto text = toJSONText(codec::encodeJSON(deck));
    if (!text) fail("a decoded deck has no JSON text", text.error().message);
    auto value = parseJSON(*text);
    if (!value) fail("the deck's JSON text does not parse", *text);
    auto again = codec::decodeJSON<Config>(*value);
    if (!again || *again != deck) fail("the deck's JSON text decodes to another deck", *text);
}

void requireYAMLRoundTrip(const Config& deck) {
    auto text = codec::encodeYAMLText(deck);
    if (!text) fail("a decoded deck has no YAML text", text.error().describe());
    auto document = yaml::parse(*text);
    if (!document) fail("the deck's YAML text does not parse", *text);
    auto again = codec::decodeYAML<Config>((*document)->root());
    if (!again || *again != deck) fail("the deck's YAML text decodes to another deck", *text);
}

void requireMessageRoundTrip(const ServerMessage& message) {
    auto text = toJSONText(message);
    if (!text) fail("a message has no JSON text", text.error().message);
    auto value = parseJSON(*text);
    if (!value) fail("a message's JSON text does not parse", *text);
    auto again = ServerMessage::decode(*value);
    if (!again || *again != message) fail("a message's JSON text reads back as another message", *text);
}

// What phones receive: the deck without the AI access keys, its manifest, and no diff
// between the deck and itself.
void requirePhoneForms(const Config& deck) {
    Config phoneDeck = deck;
    phoneDeck.ai = deck.phoneAI();
    requireMessageRoundTrip(ServerMessage{ServerMessage::Config{phoneDeck}});
    auto phoneJSON = codec::decodeJSON<Config>(deck.phoneJSON());
    if (!phoneJSON || *phoneJSON != phoneDeck) fail("the phone's deck is not the deck without its access keys");
    requireMessageRoundTrip(ServerMessage{ServerMessage::Manifest{deck.buildManifest()}});
    auto diff = ConfigDiffEngine::diff(deck, deck);
    if (!diff || diff->hasChanges()) fail("a deck differs from itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = yaml::parse(text);
    if (!document) return 0;
    const yaml::Node& root = (*document)->root();
    (void)DiscoveryConfig::decodeFromDeck(root);
    auto deck = codec::decodeYAML<Config>(root);
    if (!deck) return 0;
    (void)ConfigValidator::validate(*deck);
    requireJSONRoundTrip(*deck);
    requireYAMLRoundTrip(*deck);
    requirePhoneForms(*deck);
    return 0;
}

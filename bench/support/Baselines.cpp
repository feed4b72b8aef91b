#include "bench/support/Baselines.h"

#include "bench/support/DeckGenerator.h"
#include "core/yaml/Parser.h"

#include <yaml.h>

#include <map>

namespace corvane::bench {

const std::string& largeDeck(std::string_view lineEnding) {
    static std::map<std::string, std::string, std::less<>> decks;
    auto it = decks.find(lineEnding);
    if (it == decks.end()) {
        DeckShape shape{.pages = 1000, .buttonsPerPage = 20};
        shape.lineEnding = std::string(lineEnding);
        it = decks.emplace(std::string(lineEnding), generateDeck(shape)).first;
    }
    return it->second;
}

void runYAMLParse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto document = yaml::parse(text);
        if (!document) {
            state.SkipWithError(document.error().describe().c_str());
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void runLibyamlEvents(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        yaml_parser_t parser;
        yaml_parser_initialize(&parser);
        yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        bool done = false;
        while (!done) {
            yaml_event_t event;
            if (!yaml_parser_parse(&parser, &event)) {
                state.SkipWithError(parser.problem);
                break;
            }
            done = event.type == YAML_STREAM_END_EVENT;
            yaml_event_delete(&event);
        }
        yaml_parser_delete(&parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace corvane::bench

/*
 * Supplies large deck text and two ways of parsing it: the YAML layer's parse into a document and
 * libyaml's plain event loop. The libyaml pass is shared by a benchmark loop and a single run
 * timed on the thread's CPU clock. The loops report a parse failure through the benchmark state,
 * while the single run has no state to mark and ends the process.
 */
#include "bench/support/Baselines.h"

#include "bench/support/DeckGenerator.h"
#include "core/yaml/Parser.h"

#include <yaml.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace corvane::bench {

const std::string& largeDeck(std::string_view lineEnding) {
    // Lookup takes a string_view without building a string, and map entries stay in place, so
    // references handed out earlier survive a later insertion.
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

namespace {

// libyaml's event parse of `text`, every event read and dropped; libyaml's problem when it fails.
std::optional<std::string> parseLibyamlEvents(const std::string& text) {
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    // libyaml reads from the caller's buffer without copying it, so `text` must outlive the
    // parser.
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::optional<std::string> problem;
    bool done = false;
    while (!done) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser, &event)) {
            problem = parser.problem ? parser.problem : "libyaml failed";
            break;
        }
        // The type is read before the delete, which clears the event.
        done = event.type == YAML_STREAM_END_EVENT;
        yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    return problem;
}

double threadCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

void runLibyamlEvents(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        if (const auto problem = parseLibyamlEvents(text)) {
            state.SkipWithError(problem->c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

double libyamlEventsCPUSeconds(const std::string& text) {
    // The span also covers setting up and deleting the parser.
    const double start = threadCPUSeconds();
    if (const auto problem = parseLibyamlEvents(text)) {
        std::fprintf(stderr, "libyaml failed: %s\n", problem->c_str());
        std::exit(1);
    }
    return threadCPUSeconds() - start;
}

}  // namespace corvane::bench

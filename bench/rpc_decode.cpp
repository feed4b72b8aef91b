// Strict decoding of inbound JSON-RPC frames (text → JSONValue → RPCEnvelope) against
// nlohmann's own parse of the same bytes into its DOM.

#include "bench/support/Ratio.h"
#include "core/protocol/RPCEnvelope.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

namespace {

const std::string kSmallFrame = R"({"jsonrpc":"2.0","id":"req-1842","method":"client.execute",)"
                                R"("params":{"buttonId":"btn-commit-msg","replacements":{"branch":"main"}}})";

// A request carrying about 1 MB of parameters: many objects with ids, titles, long texts,
// numbers of both kinds, flags, tags and a nested block, as an edit or media request might.
std::string makeLargeFrame() {
    const std::string paragraph =
        "Commit the staged changes with a message drawn from the branch name, then push to the "
        "remote and open the pull request page in the default browser. Falls back to the clipboard "
        "when no browser is running; the shortcut is sent to the frontmost editor window. \\u00e9\\n";
    std::string frame = R"({"jsonrpc":"2.0","id":"req-77","method":"client.apply_edits","params":{"operations":[)";
    for (int i = 0; frame.size() < 1'000'000; ++i) {
        if (i > 0) frame += ',';
        frame += R"({"op":"update","target":{"kind":"button","id":"btn-)" + std::to_string(i) + R"("},)";
        frame += R"("fields":{"label":"Button )" + std::to_string(i) + R"(","icon":"terminal.fill",)";
        frame += R"("description":")" + paragraph + paragraph + R"(",)";
        frame += R"("position":)" + std::to_string(i * 7) + R"(,"opacity":0.)" + std::to_string(i % 97 + 1) + ",";
        frame += R"("enabled":)" + std::string(i % 3 == 0 ? "true" : "false") + R"(,"cooldown":null,)";
        frame += R"("tags":["git","deploy","team-)" + std::to_string(i % 11) + R"("],)";
        frame += R"("color":{"r":0.25,"g":0.5,"b":1.0,"alpha":1}}})";
    }
    frame += "]}}";
    return frame;
}

const std::string& largeFrame() {
    static const std::string frame = makeLargeFrame();
    return frame;
}

void decodeFrame(benchmark::State& state, const std::string& frame) {
    for (auto _ : state) {
        auto envelope = corvane::decodeEnvelope(frame);
        if (!envelope) {
            state.SkipWithError(envelope.error().describe().c_str());
            return;
        }
        benchmark::DoNotOptimize(envelope);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

void parseWithNlohmann(benchmark::State& state, const std::string& frame) {
    for (auto _ : state) {
        auto json = nlohmann::json::parse(frame);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

void BM_RPCDecodeSmall(benchmark::State& state) { decodeFrame(state, kSmallFrame); }
void BM_JSONParseSmall(benchmark::State& state) { parseWithNlohmann(state, kSmallFrame); }
void BM_RPCDecode1MB(benchmark::State& state) { decodeFrame(state, largeFrame()); }
void BM_JSONParse1MB(benchmark::State& state) { parseWithNlohmann(state, largeFrame()); }

// Each ratio comes from one run per side, so both run long enough to even out a loaded machine.
BENCHMARK(BM_RPCDecodeSmall)->MinTime(1.0);
BENCHMARK(BM_JSONParseSmall)->MinTime(1.0);
BENCHMARK(BM_RPCDecode1MB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_JSONParse1MB)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return corvane::bench::runWithRatios(
        argc, argv,
        {
            {"rpc_decode_small_vs_json_parse", "BM_RPCDecodeSmall/min_time:1.000", "BM_JSONParseSmall/min_time:1.000",
             1.5},
            {"rpc_decode_1mb_vs_json_parse", "BM_RPCDecode1MB/min_time:1.000", "BM_JSONParse1MB/min_time:1.000", 1.5},
        });
}

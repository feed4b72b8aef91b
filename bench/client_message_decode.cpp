// A phone's button press, from frame text to its typed message (text → JSONValue → RPCEnvelope
// → ClientMessage), against nlohmann's own parse of the same bytes into its DOM.

#include "bench/support/Ratio.h"
#include "core/protocol/ClientMessage.h"
#include "core/protocol/RPCEnvelope.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <variant>

namespace {

const std::string kExecuteFrame =
    R"({"jsonrpc":"2.0","id":"req-1842","method":"client.execute",)"
    R"("params":{"buttonId":"btn-commit-msg","replacements":{"branch":"feature/login-form","ticket":"CORV-311"}}})";

void BM_ClientMessageDecode(benchmark::State& state) {
    for (auto _ : state) {
        auto envelope = corvane::decodeEnvelope(kExecuteFrame);
        auto* request = envelope ? std::get_if<corvane::RPCRequest>(&*envelope) : nullptr;
        if (request == nullptr) {
            state.SkipWithError("the frame is no request");
            return;
        }
        auto message = corvane::ClientMessage::decode(std::move(*request));
        if (!message) {
            state.SkipWithError(message.error().details().c_str());
            return;
        }
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kExecuteFrame.size()));
}

void BM_JSONParseExecute(benchmark::State& state) {
    for (auto _ : state) {
        auto json = nlohmann::json::parse(kExecuteFrame);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kExecuteFrame.size()));
}

BENCHMARK(BM_ClientMessageDecode)->MinTime(1.0);
BENCHMARK(BM_JSONParseExecute)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return corvane::bench::runWithRatios(
        argc, argv,
        {
            {"client_message_decode_vs_json_parse", "BM_ClientMessageDecode/min_time:1.000",
             "BM_JSONParseExecute/min_time:1.000", 2},
        });
}

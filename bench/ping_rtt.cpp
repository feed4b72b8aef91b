// An authenticated "client.ping" round trip through the phone link against a bare QtWebSockets
// echo of a frame of the same size, with the same client, on 127.0.0.1 in the same run: one
// phone (median round trip), and ten phones pinging at once (99th percentile). Also a press
// ("client.execute") of a button on the last page of a 1000-page deck, with an action that
// succeeds at once, against the echo of the same frame.

#include "bench/support/PhoneLinkRounds.h"
#include "bench/support/Ratio.h"

#include <benchmark/benchmark.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

namespace {

using namespace corvane;
using namespace corvane::bench;

// The 1000-page deck, with every press succeeding at once.
class PressLink {
public:
    PressLink() : link_(largeDeckConfig()) {
        lastButtonId_ =
            QString::fromStdString(link_.configState().effective()->pages.back().allButtonsIncludingHidden().back().id);
        link_.server().requestServices().onExecute = [](std::string, std::optional<std::map<std::string, std::string>>)
            -> QCoro::Task<std::expected<void, ResultDetail>> { co_return {}; };
    }

    Phones& phones() { return link_.phones(); }
    const QString& lastButtonId() const { return lastButtonId_; }

private:
    bench::PhoneLink link_;
    QString lastButtonId_;
};

PressLink& phoneLink() {
    static PressLink link;
    return link;
}

EchoLink& echoLink() {
    static EchoLink link;
    return link;
}

// A press of the last page's last button.
QString lastButtonPress() { return pressFrame(phoneLink().lastButtonId()); }

void ping_rtt(benchmark::State& state) { runRounds(state, phoneLink().phones(), 1, 0.5, pingFrame); }
void ws_echo_rtt(benchmark::State& state) { runRounds(state, echoLink().phones(), 1, 0.5, pingFrame); }
void ping_10_phones_p99(benchmark::State& state) {
    runRounds(state, phoneLink().phones(), phoneCount, 0.99, pingFrame);
}
void ws_echo_10_phones_p99(benchmark::State& state) {
    runRounds(state, echoLink().phones(), phoneCount, 0.99, pingFrame);
}

void press_rtt(benchmark::State& state) { runRounds(state, phoneLink().phones(), 1, 0.5, lastButtonPress); }
void ws_echo_press_rtt(benchmark::State& state) { runRounds(state, echoLink().phones(), 1, 0.5, lastButtonPress); }

BENCHMARK(ping_rtt)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(ws_echo_rtt)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(ping_10_phones_p99)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(ws_echo_10_phones_p99)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(press_rtt)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(ws_echo_press_rtt)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The server logs every request; the log is not what is measured here.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    phoneLink();
    echoLink();
    return corvane::bench::runWithRatios(
        argc, argv,
        {{"ping_rtt_p50_vs_ws_echo", "ping_rtt/iterations:250/manual_time", "ws_echo_rtt/iterations:250/manual_time",
          1.3},
         {"ping_p99_10_phones_vs_ws_echo", "ping_10_phones_p99/iterations:250/manual_time",
          "ws_echo_10_phones_p99/iterations:250/manual_time", 2},
         {"press_rtt_vs_ws_echo", "press_rtt/iterations:250/manual_time",
          "ws_echo_press_rtt/iterations:250/manual_time", 1.3}});
}

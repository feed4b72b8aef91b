// The network diagnostics run on the main thread at every listener start and every network
// path change, so a diagnosis should cost little more than reading the interface list itself.
#include "bench/support/Ratio.h"
#include "host/platform/firewall/ApplicationFirewall.h"
#include "host/platform/network/SystemNetworkInterfaceSource.h"
#include "host/server/NetworkDiagnostics.h"

#include <benchmark/benchmark.h>
#include <ifaddrs.h>
#include <sys/socket.h>
#include <QtCore/QLoggingCategory>

namespace {

using namespace corvane;

// The host's diagnosis on a computer without a firewall: the interface list alone.
void BM_NetworkDiagnostics(benchmark::State& state) {
    const SystemNetworkInterfaceSource interfaces;
    const NoApplicationFirewall firewall;
    const NetworkDiagnostics diagnostics(interfaces, firewall, [] { return ApplicationFirewall::Listener{}; });
    for (auto _ : state) {
        auto warnings = diagnostics.checkForIssues();
        benchmark::DoNotOptimize(warnings);
    }
}

// One bare walk of getifaddrs' list, counting the IPv4 entries.
void BM_GetifaddrsWalk(benchmark::State& state) {
    for (auto _ : state) {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) {
            state.SkipWithError("getifaddrs failed");
            break;
        }
        int count = 0;
        for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) ++count;
        }
        benchmark::DoNotOptimize(count);
        freeifaddrs(list);
    }
}

BENCHMARK(BM_NetworkDiagnostics)->MinTime(1.0);
BENCHMARK(BM_GetifaddrsWalk)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // The host's own rules: its debug lines ("No firewall found") are written on request only.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*.debug=false"));
    return corvane::bench::runWithRatios(argc, argv,
                                         {{"network_diagnostics_vs_getifaddrs", "BM_NetworkDiagnostics/min_time:1.000",
                                           "BM_GetifaddrsWalk/min_time:1.000", 1.5}});
}

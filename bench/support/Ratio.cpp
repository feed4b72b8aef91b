#include "bench/support/Ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace corvane::bench {
namespace {

// Console output as usual, plus the time of every run kept by benchmark name.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // No colours: their escape codes would stick to the front of the first "ratio" line.
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const double* timeOf(const std::string& name) const {
        auto it = seconds_.find(name);
        return it == seconds_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int runWithRatios(int argc, char** argv, const std::vector<RatioCheck>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int missing = 0;
    for (const RatioCheck& check : ratios) {
        const double* measured = reporter.timeOf(check.measured);
        const double* baseline = reporter.timeOf(check.baseline);
        if (measured == nullptr || baseline == nullptr || *baseline <= 0) {
            std::fprintf(stderr, "ratio %s: benchmark %s or %s did not run\n", check.name.c_str(),
                         check.measured.c_str(), check.baseline.c_str());
            ++missing;
            continue;
        }
        std::printf("ratio %s %.2f %g\n", check.name.c_str(), *measured / *baseline, check.target);
    }
    std::fflush(stdout);
    return missing == 0 ? 0 : 1;
}

}  // namespace corvane::bench

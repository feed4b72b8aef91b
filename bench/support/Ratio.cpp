#include "bench/support/Ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::bench {
namespace {

// Unless the command line says otherwise, every benchmark runs five times with the runs of all
// benchmarks shuffled together, so that a change of machine load between two benchmarks does
// not end up in their ratio; the median of the runs counts.
const std::vector<std::string> defaultFlags = {"--benchmark_repetitions=5",
                                               "--benchmark_enable_random_interleaving=true"};

std::vector<char*> withDefaultFlags(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    const bool repetitionsGiven = std::any_of(arguments.begin(), arguments.end(), [](const char* argument) {
        return std::string_view(argument).starts_with("--benchmark_repetitions");
    });
    if (!repetitionsGiven) {
        for (const std::string& flag : defaultFlags) {
            arguments.insert(arguments.begin() + 1, const_cast<char*>(flag.c_str()));
        }
    }
    arguments.push_back(nullptr);
    return arguments;
}

// Three significant digits in fixed notation ("0.00123", "4.30", "71.0", "1230"): a ratio far below
// its target still shows how far.
std::string significant(double value) {
    if (value <= 0 || !std::isfinite(value)) return std::to_string(value);
    const int magnitude = static_cast<int>(std::floor(std::log10(value)));
    const int decimals = std::max(2 - magnitude, 0);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Console output as usual, plus the times of every run kept by benchmark name.
class RecordingReporter : public benchmark::ConsoleReporter, public RunTimes {
public:
    // No colours: their escape codes would stick to the front of the first "ratio" line.
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                seconds_[run.run_name.str()].push_back(run.GetAdjustedRealTime() /
                                                       benchmark::GetTimeUnitMultiplier(run.time_unit));
                for (const auto& [name, counter] : run.counters) {
                    counters_[{run.run_name.str(), name}].push_back(counter.value);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::optional<double> secondsOf(const std::string& benchmark) const override { return timeOf(benchmark); }

    // The median time of the benchmark's runs.
    std::optional<double> timeOf(const std::string& name) const {
        auto it = seconds_.find(name);
        if (it == seconds_.end()) return std::nullopt;
        return median(it->second);
    }

    // The median of the counter over the benchmark's runs.
    std::optional<double> counterOf(const std::string& benchmark, const std::string& counter) const {
        auto it = counters_.find({benchmark, counter});
        if (it == counters_.end()) return std::nullopt;
        return median(it->second);
    }

private:
    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::pair<std::string, std::string>, std::vector<double>> counters_;
};

}  // namespace

int runWithRatios(int argc, char** argv, const std::vector<RatioCheck>& ratios,
                  const std::vector<CounterCheck>& counters, const std::function<void(const RunTimes&)>& figures) {
    std::vector<char*> arguments = withDefaultFlags(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int missing = 0;
    for (const RatioCheck& check : ratios) {
        const auto measured = reporter.timeOf(check.measured);
        const auto baseline = reporter.timeOf(check.baseline);
        if (!measured || !baseline || *baseline <= 0) {
            std::fprintf(stderr, "ratio %s: benchmark %s or %s did not run\n", check.name.c_str(),
                         check.measured.c_str(), check.baseline.c_str());
            ++missing;
            continue;
        }
        printRatio(check.name, *measured / *baseline, check.target);
    }
    for (const CounterCheck& check : counters) {
        const auto measured = reporter.counterOf(check.benchmark, check.counter);
        if (!measured) {
            std::fprintf(stderr, "ratio %s: benchmark %s did not run\n", check.name.c_str(), check.benchmark.c_str());
            ++missing;
            continue;
        }
        printRatio(check.name, *measured, check.target);
    }
    if (figures) figures(reporter);
    std::fflush(stdout);
    return missing == 0 ? 0 : 1;
}

void printRatio(const std::string& name, double measured, double target) {
    std::printf("ratio %s %s %g\n", name.c_str(), significant(measured).c_str(), target);
    std::fflush(stdout);
}

void printFigure(const std::string& name, double measured) {
    std::printf("figure %s %s\n", name.c_str(), significant(measured).c_str());
    std::fflush(stdout);
}

}  // namespace corvane::bench

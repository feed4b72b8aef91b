#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::bench {

// One comparison printed after the benchmarks ran: the median real time of `measured`'s runs
// divided by that of `baseline`'s, both measured in the same process.
struct RatioCheck {
    std::string name;
    std::string measured;
    std::string baseline;
    double target;
};

// A ratio a benchmark measures itself, in pairs taken side by side (so that a change of machine
// load between the two sides does not end up in it), and reports in one of its counters; the
// median over the benchmark's runs counts.
struct CounterCheck {
    std::string name;
    std::string benchmark;
    std::string counter;
    double target;
};

// The median real time of each benchmark's runs, in seconds, for figures made of several.
class RunTimes {
public:
    virtual ~RunTimes() = default;
    // None where the benchmark did not run.
    virtual std::optional<double> secondsOf(const std::string& benchmark) const = 0;
};

// Runs the registered benchmarks and then prints one line per check:
//   ratio <name> <measured> <target>
// then whatever `figures` prints from the run's times. Returns the process exit code.
int runWithRatios(int argc, char** argv, const std::vector<RatioCheck>& ratios,
                  const std::vector<CounterCheck>& counters = {},
                  const std::function<void(const RunTimes&)>& figures = {});

// Prints one comparison that is not a ratio of times, in the same form.
void printRatio(const std::string& name, double measured, double target);

// Prints a figure that has no honest target, for reading (scripts/bench counts only the lines
// that begin with "ratio"):
//   figure <name> <measured>
void printFigure(const std::string& name, double measured);

}  // namespace corvane::bench

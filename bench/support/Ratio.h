#pragma once

#include <string>
#include <vector>

namespace corvane::bench {

// One comparison printed after the benchmarks ran: the mean real time of `measured`
// divided by that of `baseline`, both measured in the same run.
struct RatioCheck {
    std::string name;
    std::string measured;
    std::string baseline;
    double target;
};

// Runs the registered benchmarks and then prints one line per check:
//   ratio <name> <measured> <target>
// Returns the process exit code.
int runWithRatios(int argc, char** argv, const std::vector<RatioCheck>& ratios);

}  // namespace corvane::bench

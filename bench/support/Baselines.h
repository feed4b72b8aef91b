#pragma once

// Inputs and baseline loops that several benchmarks share.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace corvane::bench {

// The generated deck of 1000 pages of 20 buttons, made once per line ending.
const std::string& largeDeck(std::string_view lineEnding = "\n");

// Benchmark body: the YAML layer's parse of `text` into its node tree.
void runYAMLParse(benchmark::State& state, const std::string& text);

// Benchmark body: libyaml's bare event parse of `text`, every event read and dropped.
void runLibyamlEvents(benchmark::State& state, const std::string& text);

// The CPU time of the thread running one such parse, in seconds: the baseline of figures that
// count a process's CPU time, which a busy machine stretches far less than the time on the wall.
double libyamlEventsCPUSeconds(const std::string& text);

}  // namespace corvane::bench

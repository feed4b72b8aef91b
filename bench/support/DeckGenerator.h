#pragma once

#include <cstdint>
#include <string>

namespace corvane::bench {

// The size and form of a generated deck.
struct DeckShape {
    // Number of pages; benchmarks use 10 to 1000.
    int pages = 10;
    // Buttons on each page, group members included.
    int buttonsPerPage = 20;
    // "\n" or "\r\n".
    std::string lineEnding = "\n";
    // The same seed always gives the same text.
    std::uint64_t seed = 1;
    // The phone link's port in the deck's "server" block.
    int port = 9100;
};

// Launch buttons open one of this many applications, named by benchApplicationId(0 …
// benchApplications - 1); BenchApplications installs them where the host finds them.
constexpr int benchApplications = 50;
std::string benchApplicationId(int number);

// A realistic deck file ("buttons.yaml") of the given shape: comments at the top, above
// pages and after values; every kind of action the deck uses (inject with multi-line
// prompts in literal block style, keystroke, launchApp, restApi with headers, toggle,
// cycle with states, chain with steps, ai); a group every few pages; plain, quoted and
// emoji labels. Every id is unique across the deck.
std::string generateDeck(const DeckShape& shape);

}  // namespace corvane::bench

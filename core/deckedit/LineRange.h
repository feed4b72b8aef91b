#pragma once

namespace corvane {

// A half-open range of line indexes [lowerBound, upperBound) of the deck text.
struct LineRange {
    int lowerBound = 0;
    int upperBound = 0;

    bool operator==(const LineRange&) const = default;

    int count() const { return upperBound - lowerBound; }
    bool isEmpty() const { return upperBound <= lowerBound; }
    bool contains(int line) const { return line >= lowerBound && line < upperBound; }
};

}  // namespace corvane

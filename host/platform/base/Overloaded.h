#pragma once

namespace corvane {

// One visitor made of several lambdas, for std::visit over a variant's cases.
template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

}  // namespace corvane

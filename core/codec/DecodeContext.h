#pragma once

#include "core/codec/DecodingError.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::codec {

// Thrown inside the decoders and turned into a std::expected at the entry points.
struct DecodeFailure {
    DecodingError error;
};

// The state of one decoding run: the coding path from the root to the value being read.
// The path holds views into the source (keys of the YAML tree or of the JSON value), which
// outlive the run; they are copied into an error only when one is raised.
class DecodeContext {
public:
    // Opens one step of the path for the lifetime of the guard.
    class Step {
    public:
        Step(DecodeContext& context, std::string_view key) : context_(context) {
            context_.path_.push_back({key, 0, false});
        }
        Step(DecodeContext& context, std::size_t index) : context_(context) {
            context_.path_.push_back({{}, index, true});
        }
        ~Step() { context_.path_.pop_back(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        DecodeContext& context_;
    };

    CodingPath path() const;

    [[noreturn]] void typeMismatch(ExpectedType expected, std::string_view found) const;
    [[noreturn]] void valueNotFound(ExpectedType expected) const;
    [[noreturn]] void keyNotFound(std::string_view key) const;
    [[noreturn]] void dataCorrupted(std::string description) const;
    [[noreturn]] void fail(DecodingError error) const;

private:
    struct Entry {
        std::string_view key;
        std::size_t index;
        bool isIndex;
    };
    std::vector<Entry> path_;
};

}  // namespace corvane::codec

#pragma once

#include <optional>
#include <string>

namespace corvane {

// The outcome of one health check: passed (with an optional detail), failed (with what to
// do), a warning (a detail and what to do), information (a detail and optional guidance), or
// still checking.
struct CheckStatus {
    enum class Kind { pass, fail, warning, info, checking };

    Kind kind = Kind::checking;
    std::optional<std::string> detail;
    std::optional<std::string> guidance;

    static CheckStatus pass(std::optional<std::string> detail = std::nullopt) {
        return {Kind::pass, std::move(detail), {}};
    }
    static CheckStatus fail(std::string guidance) { return {Kind::fail, {}, std::move(guidance)}; }
    static CheckStatus warning(std::string detail, std::string guidance) {
        return {Kind::warning, std::move(detail), std::move(guidance)};
    }
    static CheckStatus info(std::string detail, std::optional<std::string> guidance = std::nullopt) {
        return {Kind::info, std::move(detail), std::move(guidance)};
    }
    static CheckStatus checking() { return {}; }

    // A failure or a warning asks the user to act; information never does.
    bool needsAction() const { return kind == Kind::fail || kind == Kind::warning; }

    bool operator==(const CheckStatus&) const = default;
};

}  // namespace corvane

#pragma once

#include "host/platform/scripting/ScriptRunner.h"

namespace corvane {

// Linux has no AppleScript: every script fails with a message that says so.
class UnavailableScriptRunner final : public ScriptRunner {
public:
    static constexpr const char* message = "AppleScript is not available on Linux.";

    QCoro::Task<std::expected<std::string, std::string>> runAppleScript(std::string) override {
        co_return std::unexpected(std::string(message));
    }
};

}  // namespace corvane

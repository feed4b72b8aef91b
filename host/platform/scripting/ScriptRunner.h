#pragma once

#include <qcoro/qcorotask.h>

#include <expected>
#include <string>

namespace corvane {

// Runs AppleScript source and answers its text result, or the script error's message.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;

    virtual QCoro::Task<std::expected<std::string, std::string>> runAppleScript(std::string source) = 0;
};

}  // namespace corvane

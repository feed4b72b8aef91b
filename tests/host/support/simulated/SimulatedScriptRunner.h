#pragma once

#include "host/platform/scripting/ScriptRunner.h"

#include <vector>

namespace corvane {

// Records every script; each answers the result the test set (an empty text by default).
class SimulatedScriptRunner final : public ScriptRunner {
public:
    QCoro::Task<std::expected<std::string, std::string>> runAppleScript(std::string source) override {
        scripts_.push_back(std::move(source));
        // Copied: QCoro moves from a co_returned lvalue.
        co_return std::expected<std::string, std::string>(answer_);
    }

    void setAnswer(std::expected<std::string, std::string> answer) { answer_ = std::move(answer); }
    const std::vector<std::string>& scripts() const { return scripts_; }

private:
    std::expected<std::string, std::string> answer_ = std::string();
    std::vector<std::string> scripts_;
};

}  // namespace corvane

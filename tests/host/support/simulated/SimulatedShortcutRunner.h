#pragma once

#include "host/platform/scripting/ShortcutRunner.h"

#include <vector>

namespace corvane {

// Records the names run; every run ends as the test set (completed by default).
class SimulatedShortcutRunner final : public ShortcutRunner {
public:
    QCoro::Task<ShortcutRun> run(std::string name) override {
        names_.push_back(std::move(name));
        // Copied: QCoro moves from a co_returned lvalue.
        co_return ShortcutRun(answer_);
    }

    void setAnswer(ShortcutRun answer) { answer_ = std::move(answer); }
    const std::vector<std::string>& names() const { return names_; }

private:
    ShortcutRun answer_;
    std::vector<std::string> names_;
};

}  // namespace corvane

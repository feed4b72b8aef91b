#pragma once

#include "host/platform/keyboard/KeyEvents.h"

#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

// Key events recorded in memory, in posting order. Safe to use from the keyboard worker and
// the test at once. Recording waits for nothing, so key combinations are posted on the caller's
// thread.
class SimulatedKeyEvents final : public KeyEvents {
public:
    // One recorded event: a key combination or a typed character.
    using Event = std::variant<KeyCombination, QString>;

    bool isTrusted() const override;
    bool postsKeyWithoutBlocking(KeyCombination) override { return true; }
    bool postKey(KeyCombination combination) override;
    bool typeCharacter(const QString& character) override;

    void setTrusted(bool trusted);
    // Key combinations fail to be made from now on (or again succeed).
    void setKeyEventsFail(bool fail);
    // The character typed as number `index` (from 0, counted from now) fails, and every later one.
    void failTypingFrom(std::size_t index);

    std::vector<Event> events() const;
    // The typed characters joined, ignoring key combinations.
    QString typedText() const;
    void clear();

private:
    mutable std::mutex mutex_;
    bool trusted_ = true;
    bool keyEventsFail_ = false;
    std::optional<std::size_t> failTypingFrom_;
    std::size_t typedCount_ = 0;
    std::vector<Event> events_;
};

}  // namespace corvane

/*
 * Records key combinations and typed characters in one list, with a mutex around each access so
 * that threads can share it. Readers get copies, which stay valid while recording goes on. The
 * trusted flag is only reported; posting and typing do not consult it.
 */
#include "tests/host/support/simulated/SimulatedKeyEvents.h"

namespace corvane {

bool SimulatedKeyEvents::isTrusted() const {
    std::lock_guard lock(mutex_);
    return trusted_;
}

bool SimulatedKeyEvents::postKey(KeyCombination combination) {
    std::lock_guard lock(mutex_);
    if (keyEventsFail_) return false;
    events_.emplace_back(combination);
    return true;
}

bool SimulatedKeyEvents::typeCharacter(const QString& character) {
    std::lock_guard lock(mutex_);
    // A failed character is not counted, so the count stays at the limit and later ones fail too.
    if (failTypingFrom_ && typedCount_ >= *failTypingFrom_) return false;
    ++typedCount_;
    events_.emplace_back(character);
    return true;
}

void SimulatedKeyEvents::setTrusted(bool trusted) {
    std::lock_guard lock(mutex_);
    trusted_ = trusted;
}

void SimulatedKeyEvents::setKeyEventsFail(bool fail) {
    std::lock_guard lock(mutex_);
    keyEventsFail_ = fail;
}

void SimulatedKeyEvents::failTypingFrom(std::size_t index) {
    std::lock_guard lock(mutex_);
    // With 3 characters typed and index 2 the limit is 5: two more succeed, then typing fails.
    failTypingFrom_ = typedCount_ + index;
}

std::vector<SimulatedKeyEvents::Event> SimulatedKeyEvents::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

QString SimulatedKeyEvents::typedText() const {
    std::lock_guard lock(mutex_);
    QString text;
    for (const auto& event : events_)
        if (const auto* character = std::get_if<QString>(&event)) text += *character;
    return text;
}

void SimulatedKeyEvents::clear() {
    std::lock_guard lock(mutex_);
    // Leaves the typed count and any failure limit in place.
    events_.clear();
}

}  // namespace corvane

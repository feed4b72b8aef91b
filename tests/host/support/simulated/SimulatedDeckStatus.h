/*
 * Supplies a deck error and button count that tests replace together. Both start absent.
 */
#pragma once

#include "host/views/DeckStatus.h"

#include <optional>
#include <string>
#include <utility>

namespace corvane {

// Values set by tests.
class SimulatedDeckStatus final : public DeckStatus {
    Q_OBJECT
public:
    using DeckStatus::DeckStatus;

    std::optional<std::string> errorDescription() const override { return error_; }
    std::optional<std::size_t> buttonCount() const override { return buttons_; }

    void set(std::optional<std::string> error, std::optional<std::size_t> buttons) {
        error_ = std::move(error);
        buttons_ = buttons;
        // Emitted after both values are stored, so directly connected slots read the new pair, and
        // emitted even when nothing differs.
        Q_EMIT changed();
    }

private:
    std::optional<std::string> error_;
    std::optional<std::size_t> buttons_;
};

}  // namespace corvane

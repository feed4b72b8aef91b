#pragma once

#include <QtCore/QObject>

#include <cstddef>
#include <optional>
#include <string>

namespace corvane {

// What the health check reads of the configuration service: its last error, and the deck in
// use by the number of its buttons.
class DeckStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The last setup or load failure, as its long description for users.
    virtual std::optional<std::string> errorDescription() const = 0;
    // The visible buttons of all pages, group members included; absent while no deck is loaded.
    virtual std::optional<std::size_t> buttonCount() const = 0;

Q_SIGNALS:
    void changed();
};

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
        Q_EMIT changed();
    }

private:
    std::optional<std::string> error_;
    std::optional<std::size_t> buttons_;
};

}  // namespace corvane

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

}  // namespace corvane

#pragma once

#include "core/editing/EditRejection.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonUpdate.h"
#include "host/config/ChangeReply.h"
#include "host/config/ConfigError.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

// The deck as a shopping list, as the server's barcode scans use it: the button that carries
// a barcode, its checked state, and new grocery buttons. Implemented by the configuration
// service.
class BarcodeButtons {
public:
    // A grocery button could not be added: the deck's own error or the edit's refusal.
    using GroceryFailure = std::variant<ConfigError, EditRejection>;

    virtual ~BarcodeButtons() = default;

    static std::string describe(const GroceryFailure& failure) {
        if (const auto* rejection = std::get_if<EditRejection>(&failure)) return rejection->describe();
        return std::get<ConfigError>(failure).errorDescription();
    }

    // The first visible button of the configured deck that carries the barcode.
    virtual std::optional<ButtonConfig> findButtonByBarcode(std::string_view barcode) const = 0;
    // Writes a button's new state; `reply` is told the outcome in the change's turn, before any
    // later change of the deck reaches a phone (see ChangeReply).
    virtual QCoro::Task<std::expected<ButtonConfig, ConfigError>> updateButton(
        std::string buttonId, ButtonUpdate updates, ChangeReply<std::expected<ButtonConfig, ConfigError>> reply) = 0;
    // Adds the grocery button of a scanned barcode to the page (id or label, any letter case;
    // a new page with that label when none matches), into the group when it names one there.
    virtual QCoro::Task<std::expected<ButtonConfig, GroceryFailure>> addGroceryButton(
        std::optional<std::string> productName, std::string barcode, std::string toPage,
        std::optional<std::string> toGroupId) = 0;
};

}  // namespace corvane

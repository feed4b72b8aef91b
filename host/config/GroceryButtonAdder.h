#pragma once

#include "core/model/ButtonConfig.h"
#include "host/config/BarcodeButtons.h"
#include "host/config/ConfigError.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class ConfigMutating;
class HostConfigState;

// The configured deck's barcode buttons: finds the button that carries a barcode, and adds
// the grocery button of a new one through the deck editor's checked write. Main thread only.
class GroceryButtonAdder {
public:
    // The deck editor's mutation service; null while there is none.
    using MutationService = std::function<ConfigMutating*()>;

    GroceryButtonAdder(const HostConfigState& state, MutationService mutationService);

    std::optional<ButtonConfig> findButtonByBarcode(std::string_view barcode) const;
    // Adds the button (no backup, published to every phone) and gives it as the reloaded
    // deck holds it; a button that already carries the barcode is given as it is and nothing
    // is written.
    QCoro::Task<std::expected<ButtonConfig, BarcodeButtons::GroceryFailure>> addGroceryButton(
        std::optional<std::string> productName, std::string barcode, std::string toPage,
        std::optional<std::string> toGroupId);

private:
    const HostConfigState& state_;
    MutationService mutationService_;
};

}  // namespace corvane

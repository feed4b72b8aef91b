/*
 * Gives a barcode its button in the configured deck, adding one only when none carries it yet.
 * addGroceryButton looks the barcode up, has GroceryButtons build the button and its inserts from
 * the deck in the shared state, and hands them to the mutation service. Once the awaited write is
 * done it looks the barcode up again, so the caller gets the button as the deck then holds it.
 */
#include "host/config/GroceryButtonAdder.h"

#include "host/config/ConfigLogging.h"
#include "host/config/ConfigMutating.h"
#include "host/config/GroceryButtons.h"
#include "host/config/HostConfigState.h"

#include <QtCore/QUuid>

#include <utility>

namespace corvane {

GroceryButtonAdder::GroceryButtonAdder(const HostConfigState& state, MutationService mutationService)
    : state_(state), mutationService_(std::move(mutationService)) {}

std::optional<ButtonConfig> GroceryButtonAdder::findButtonByBarcode(std::string_view barcode) const {
    // An absent deck gives the same answer as an unknown barcode, so addGroceryButton tests for
    // the deck separately.
    if (!state_.configured()) return std::nullopt;
    return GroceryButtons::findByBarcode(*state_.configured(), barcode);
}

QCoro::Task<std::expected<ButtonConfig, BarcodeButtons::GroceryFailure>> GroceryButtonAdder::addGroceryButton(
    std::optional<std::string> productName, std::string barcode, std::string toPage,
    std::optional<std::string> toGroupId) {
    if (auto existing = findButtonByBarcode(barcode)) {
        qCInfo(lcConfigService, "Button with barcode %s already exists: %s", barcode.c_str(), existing->id.c_str());
        co_return std::move(*existing);
    }
    // This refers to the state's own deck, which an install may replace during the wait below: use
    // it only before the co_await.
    const std::optional<Config>& deck = state_.configured();
    if (!deck) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    ConfigMutating* mutation = mutationService_();
    if (!mutation) co_return std::unexpected(ConfigError::parseError("Update service not available"));

    const ButtonConfig button = GroceryButtons::groceryButton(productName, barcode);
    ApplyEditsParams params{.editId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                            .editSessionId = std::nullopt,
                            .operations = GroceryButtons::insertOperations(button, toPage, toGroupId, *deck)};
    // Refused when the deck file closed while the write became lasting, with this adder.
    auto applying = mutation->applyEditsAwaited(std::move(params), std::nullopt);
    auto applied = co_await std::move(applying);
    if (!applied) co_return std::unexpected(applied.error());
    // The barcode is still valid here because the coroutine took it by value and keeps it in its
    // frame.
    auto added = findButtonByBarcode(barcode);
    if (!added) co_return std::unexpected(ConfigError::parseError("Button not found after creation"));
    qCInfo(lcConfigService, "Successfully added grocery button: %s", added->label.c_str());
    co_return std::move(*added);
}

}  // namespace corvane

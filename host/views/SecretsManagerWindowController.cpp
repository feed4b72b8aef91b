/*
 * Opens the secrets window through the base class. The content it builds works on the store held
 * here by reference.
 */
#include "host/views/SecretsManagerWindowController.h"

#include "host/views/SecretsManagerView.h"

namespace corvane {

SecretsManagerWindowController::SecretsManagerWindowController(SecretsStore& store, QObject* parent)
    : FloatingWindowController(parent), store_(store) {}

void SecretsManagerWindowController::showWindow() {
    showFloatingWindow(QStringLiteral("Manage Secrets"), windowSize, [this](std::function<void()> onClose) {
        return new SecretsManagerView(store_, std::move(onClose));
    });
}

}  // namespace corvane

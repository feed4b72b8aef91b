/*
 * Opens the health window through the base controller, giving it a factory that builds the content
 * from the held services.
 */
#include "host/views/HealthCheckWindowController.h"

namespace corvane {

void HealthCheckWindowController::showWindow() {
    showFloatingWindow(QStringLiteral("Health Check"), windowSize, [this](std::function<void()> onClose) {
        return new HealthCheckContent(services_, std::move(onClose));
    });
}

}  // namespace corvane

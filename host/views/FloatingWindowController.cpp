/*
 * Holds one floating window and decides whether a show raises it or builds a new one. The content
 * gets a callback that leads back to closeWindow(), and release() is the one place where a window
 * is let go before the controller's own end.
 */
#include "host/views/FloatingWindowController.h"

#include "host/views/FloatingWindowHelper.h"

namespace corvane {

FloatingWindowController::FloatingWindowController(QObject* parent) : QObject(parent) {}

FloatingWindowController::~FloatingWindowController() { delete window_.data(); }

void FloatingWindowController::showFloatingWindow(const QString& title, QSize size,
                                                  const ContentBuilder& buildContent) {
    if (FloatingWindowHelper::bringToFrontIfVisible(window_)) return;
    QPointer<FloatingWindowController> controller(this);
    // The callback can outlive the controller, so it goes through a guarded pointer that turns
    // null with it.
    QWidget* content = buildContent([controller] {
        if (controller) controller->closeWindow();
    });
    QWidget* window = FloatingWindowHelper::createWindow(title, content, size);
    // A window hidden by its close box is still held here, and must be let go before the pointer
    // is overwritten.
    release();
    window_ = window;
}

void FloatingWindowController::closeWindow() {
    if (window_) window_->close();
    release();
}

// The window may be the one whose button asked for this, so it goes once that is handled.
void FloatingWindowController::release() {
    if (window_) window_->deleteLater();
    window_ = nullptr;
}

}  // namespace corvane

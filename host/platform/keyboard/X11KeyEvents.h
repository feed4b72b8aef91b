#pragma once

#include "host/platform/keyboard/KeyEvents.h"

#include <memory>

namespace corvane {

// Key events on the X display named by DISPLAY through XTest. Each character is typed with
// the key and level that give it in the current layout (xkbcommon); a character the layout
// lacks is typed on a spare key code borrowed for it (X11BorrowedKeys), and spare key codes
// that a host which is gone left borrowed are spare again. Key codes of combinations become
// the keys that give the same symbols; Command is Super and Option is Alt.
class X11KeyEvents final : public KeyEvents {
public:
    X11KeyEvents();
    // Gives the borrowed key codes back their empty mapping.
    ~X11KeyEvents() override;

    bool isTrusted() const override;
    std::string route() const override { return "X11/XTest"; }
    std::string lastFailure() const override {
        return isTrusted() ? "check that the X display is still reachable" : missingRoute();
    }
    std::string missingRoute() const override;
    bool postKey(KeyCombination combination) override;
    bool typeCharacter(const QString& character) override;

private:
    struct Keyboard;
    std::unique_ptr<Keyboard> keyboard_;
};

}  // namespace corvane

#pragma once

#include "host/platform/keyboard/KeyEvents.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace corvane {

// Key events on the X display named by DISPLAY through XTest. Each character is typed with
// the key and level that give it in the current layout (xkbcommon); the characters the layout
// lacks are typed on spare key codes borrowed for them (X11BorrowedKeys), given a batch at a
// time (SpareKeys: every symbol ahead in the text that rested keys take) in one mapping change,
// and the next change waits until the window manager handled the last (each makes it grab its
// key bindings anew: one change per symbol kept openbox busy for minutes). Spare key codes that
// a host which is gone left borrowed are spare again. Key codes of combinations become the keys
// that give the same symbols; Command is Super and Option is Alt.
class X11KeyEvents final : public KeyEvents {
public:
    X11KeyEvents();
    // Gives the borrowed key codes back their empty mapping.
    ~X11KeyEvents() override;

    bool isTrusted() const override;
    std::string route() const override { return "X11/XTest"; }
    std::string lastFailure() const override;
    std::string missingRoute() const override;
    bool postKey(KeyCombination combination) override;
    // A text fails at once where no window has the keyboard focus, and stops once the window it
    // began in lost it.
    void beginText(const QStringList& characters) override;
    void endText() override;
    bool typeCharacter(const QString& character) override;
    qsizetype typeCharacters(const QStringList& characters) override;

private:
    struct Keyboard;
    // Types the character, the text's character `ahead` in; false, with the reason, when its
    // events cannot be made.
    bool typeOne(const QString& character, qsizetype ahead);

    std::unique_ptr<Keyboard> keyboard_;
    // The text being typed, how many of its characters were typed and the window it goes to
    // (absent when none had the focus).
    bool inText_ = false;
    QStringList text_;
    qsizetype textTyped_ = 0;
    std::optional<std::uint32_t> textWindow_;
};

}  // namespace corvane

#pragma once

#include "host/platform/keyboard/KeyEvents.h"

namespace corvane {

class RemoteDesktopKeyEvents;
class VirtualKeyboardKeyEvents;

// Key events in a Wayland session by the route the compositor offers at the moment of the
// post: its virtual keyboard where it has one (asked again at each post), else the
// RemoteDesktop portal's session once the user approved it. With neither, nothing is posted
// and the health check says what is missing.
class WaylandKeyRoutes final : public KeyEvents {
public:
    WaylandKeyRoutes(VirtualKeyboardKeyEvents& keyboard, RemoteDesktopKeyEvents& portal)
        : keyboard_(keyboard), portal_(portal) {}

    bool isTrusted() const override;
    std::string route() const override;
    std::string missingRoute() const override;
    // Why the last post failed, on the route it took.
    std::string lastFailure() const override;
    std::string failureDetail() const override;
    void beginText(const QStringList& characters) override;
    void endText() override;
    bool postKey(KeyCombination combination) override;
    bool typeCharacter(const QString& character) override;
    qsizetype typeCharacters(const QStringList& characters) override;
    // Without blocking only through the virtual keyboard, and only while the compositor
    // offers it.
    bool typesWithoutBlocking(const QStringList& characters) override;
    QCoro::Task<qsizetype> typeCharactersWithoutBlocking(QStringList characters) override;
    bool postsKeyWithoutBlocking(KeyCombination combination) override;
    QCoro::Task<bool> postKeyWithoutBlocking(KeyCombination combination) override;

private:
    KeyEvents& current() const;
    KeyEvents& used(KeyEvents& route) {
        last_ = &route;
        return route;
    }

    VirtualKeyboardKeyEvents& keyboard_;
    RemoteDesktopKeyEvents& portal_;
    KeyEvents* last_ = nullptr;
};

}  // namespace corvane

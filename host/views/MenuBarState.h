#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// A failure as the menu shows it: one line, and the long text users copy.
struct MenuBarError {
    std::string shortMessage;
    std::string description;

    bool operator==(const MenuBarError&) const = default;
};

// A network problem that keeps phones away: one line for the status, the guidance below.
struct MenuBarWarning {
    std::string shortMessage;
    std::string message;

    bool operator==(const MenuBarWarning&) const = default;
};

// What the tray menu and its icon show of the host's services at one moment.
struct MenuBarState {
    struct Deck {
        std::size_t buttonCount = 0;
        // The server port the deck asks for.
        std::int64_t port = 0;
        bool operator==(const Deck&) const = default;
    };

    std::optional<MenuBarError> configError{};
    std::optional<MenuBarError> serverError{};
    // The last button run's failure.
    std::optional<MenuBarError> actionError{};
    bool actionErrorIsAccessibilityDenied = false;
    std::vector<MenuBarWarning> networkWarnings{};
    int connectedClientCount = 0;
    // The port the server was last asked to listen on; 0 before that.
    int port = 0;
    std::string pairingCode{};
    bool isAdvertising = false;
    // The configured deck; absent while none is loaded.
    std::optional<Deck> deck{};
    // The host's local IPv4 address, when it has one.
    std::optional<std::string> localAddress{};

    bool operator==(const MenuBarState&) const = default;
};

}  // namespace corvane

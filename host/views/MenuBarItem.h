#pragma once

#include <QtCore/QString>
#include <QtGui/QKeySequence>

namespace corvane {

// One line of the tray menu: a text, a command, the login toggle or a separator. The fallback
// status window shows the same lines.
struct MenuBarItem {
    enum class Kind { label, command, toggle, separator };
    enum class Tint { none, red, orange, green, secondary };
    // A pairing code line shows its `detail` in a monospaced semibold face after the text.
    enum class Style { normal, caption, pairingCode };
    enum class Command {
        none,
        copyErrorDetails,
        openAccessibilitySettings,
        launchAtLogin,
        editConfig,
        reloadConfig,
        refreshAITools,
        symbolsReference,
        colorPicker,
        healthCheck,
        manageSecrets,
        showPairingQRCode,
        regeneratePIN,
        quit,
    };

    Kind kind = Kind::label;
    QString text{};
    // The symbol name drawn beside the text; empty for none.
    QString symbol{};
    Tint tint = Tint::none;
    Style style = Style::normal;
    Command command = Command::none;
    QKeySequence shortcut{};
    QString toolTip{};
    // The toggle's state.
    bool checked = false;
    // What the command works on (the error text "Copy Error Details" copies, the address the
    // pairing QR code carries), or the pairing code shown beside "PIN:".
    QString detail{};
    // A label whose text wraps onto several lines.
    bool wraps = false;

    bool operator==(const MenuBarItem&) const = default;
};

}  // namespace corvane

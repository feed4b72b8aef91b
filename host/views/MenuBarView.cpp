/*
 * Decides what the tray menu says, as a list of plain items built from one snapshot of the host's
 * state; nothing here draws or runs a command. `items` joins the status, action and information
 * sections with separators and ends with "Quit". The icon name and the status section test the
 * state in the same order, so both report the same problem first. Small helpers build the labels,
 * commands and separators, and callers then set the rarer fields such as `detail`, `style` and
 * `wraps`.
 */
#include "host/views/MenuBarView.h"

namespace corvane::MenuBarView {

namespace {

using Item = MenuBarItem;
using Kind = MenuBarItem::Kind;
using Tint = MenuBarItem::Tint;
using Command = MenuBarItem::Command;

const QString warningSymbol = QStringLiteral("exclamationmark.triangle.fill");

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// "1 device", "3 devices".
QString counted(long long count, const char* noun) {
    // Only a count of exactly 1 drops the "s", so zero gives "0 buttons". This suits only nouns
    // whose plural just adds "s".
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun), count == 1 ? "" : "s");
}

Item label(QString text, QString symbol = {}, Tint tint = Tint::none) {
    return {.kind = Kind::label, .text = std::move(text), .symbol = std::move(symbol), .tint = tint};
}

Item command(QString text, Command command, QKeySequence shortcut = {}) {
    return {.kind = Kind::command, .text = std::move(text), .command = command, .shortcut = std::move(shortcut)};
}

Item separator() { return {.kind = Kind::separator}; }

Item copyErrorDetails(const MenuBarError& error) {
    Item item = command(QStringLiteral("Copy Error Details"), Command::copyErrorDetails);
    // The command carries the long description, while the line above it in the menu shows only the
    // short message.
    item.detail = text(error.description);
    return item;
}

}  // namespace

// The three errors share one symbol, although the status section tints an action error orange and
// the others red. Keep the order here in step with `statusSection`, or icon and first line would
// disagree.
QString menuBarIconName(const MenuBarState& state) {
    if (state.configError || state.serverError || state.actionError)
        return QStringLiteral("exclamationmark.circle.fill");
    if (!state.networkWarnings.empty()) return warningSymbol;
    if (state.connectedClientCount >= 1) return QStringLiteral("iphone.gen1.radiowaves.left.and.right");
    return QStringLiteral("iphone.gen1");
}

// Only the first condition that holds is shown, and the result always has at least one item. With
// a config error and two network warnings, for example, it holds the error and its copy command;
// the warnings then appear only as guidance in `configInfoSection`.
std::vector<MenuBarItem> statusSection(const MenuBarState& state) {
    if (state.configError) {
        return {label(text(state.configError->shortMessage), warningSymbol, Tint::red),
                copyErrorDetails(*state.configError)};
    }
    if (state.serverError) {
        return {label(text(state.serverError->shortMessage), warningSymbol, Tint::red),
                copyErrorDetails(*state.serverError)};
    }
    if (state.actionError) {
        return {label(text(state.actionError->shortMessage), warningSymbol, Tint::orange),
                state.actionErrorIsAccessibilityDenied
                    ? command(QStringLiteral("Open Accessibility Settings\u2026"), Command::openAccessibilitySettings)
                    : copyErrorDetails(*state.actionError)};
    }
    if (!state.networkWarnings.empty()) {
        std::vector<Item> warnings;
        // One short line for each warning; the longer messages go to `configInfoSection`.
        for (const MenuBarWarning& warning : state.networkWarnings)
            warnings.push_back(label(text(warning.shortMessage), warningSymbol, Tint::orange));
        return warnings;
    }
    if (state.connectedClientCount > 0) {
        return {label(QStringLiteral("Connected: ") + counted(state.connectedClientCount, "device"),
                      QStringLiteral("checkmark.circle.fill"), Tint::green)};
    }
    return {label(QStringLiteral("Waiting for connection..."), QStringLiteral("wifi"), Tint::secondary)};
}

// `launchAtLogin` is the toggle's state when the menu is built; a later change shows only once the
// items are built again.
std::vector<MenuBarItem> actionsSection(bool launchAtLogin) {
    Item toggle{.kind = Kind::toggle,
                .text = QStringLiteral("Launch at Login"),
                .command = Command::launchAtLogin,
                .checked = launchAtLogin};
    Item colorPicker = command(QStringLiteral("Color Picker..."), Command::colorPicker);
    colorPicker.toolTip = QStringLiteral("Pick a color - hex code is copied to clipboard");
    return {toggle,
            separator(),
            command(QStringLiteral("Edit Config..."), Command::editConfig, QKeySequence(Qt::CTRL | Qt::Key_E)),
            command(QStringLiteral("Reload Config"), Command::reloadConfig, QKeySequence(Qt::CTRL | Qt::Key_R)),
            command(QStringLiteral("Refresh AI Tools"), Command::refreshAITools),
            separator(),
            command(QStringLiteral("SF Symbols Reference..."), Command::symbolsReference),
            colorPicker,
            separator(),
            command(QStringLiteral("Health Check..."), Command::healthCheck),
            command(QStringLiteral("Manage Secrets..."), Command::manageSecrets,
                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S))};
}

std::vector<MenuBarItem> configInfoSection(const MenuBarState& state) {
    std::vector<Item> items;
    const QString qrSymbol = QStringLiteral("qrcode");
    // The code needs an address for the phone to reach and a port that the server has been asked
    // to use. If either is missing, a label takes the command's place and the menu keeps its
    // shape.
    if (state.port > 0 && state.localAddress) {
        Item pairing = command(QStringLiteral("Show Pairing QR Code"), Command::showPairingQRCode);
        pairing.symbol = qrSymbol;
        // The address travels with the item, so the command works on the one known when the menu
        // was built.
        pairing.detail = text(*state.localAddress);
        items.push_back(pairing);
    } else {
        items.push_back(label(QStringLiteral("QR Code unavailable"), qrSymbol, Tint::secondary));
    }
    items.push_back(separator());
    // "PIN:" in the secondary style beside the code.
    Item code = label(QStringLiteral("PIN:"), {}, Tint::secondary);
    // This style makes the row show `detail` after the text; without it the code would not appear.
    code.style = MenuBarItem::Style::pairingCode;
    code.detail = text(state.pairingCode);
    items.push_back(code);
    items.push_back(command(QStringLiteral("Regenerate PIN"), Command::regeneratePIN));
    if (state.isAdvertising) {
        Item discoverable = label(QStringLiteral("Discoverable on network"),
                                  QStringLiteral("antenna.radiowaves.left.and.right"), Tint::secondary);
        discoverable.style = MenuBarItem::Style::caption;
        items.push_back(discoverable);
    }
    if (!state.networkWarnings.empty()) {
        // The separator is added only together with guidance, otherwise two would stand next to
        // each other.
        items.push_back(separator());
        for (const MenuBarWarning& warning : state.networkWarnings) {
            Item guidance = label(text(warning.message), {}, Tint::orange);
            guidance.style = MenuBarItem::Style::caption;
            // Guidance can be much longer than the other lines, so it must wrap.
            guidance.wraps = true;
            items.push_back(guidance);
        }
    }
    items.push_back(separator());
    // Everything below reads the deck, so the section has to end here without one; port and IP are
    // then left out even if known.
    if (!state.deck) {
        items.push_back(label(QStringLiteral("No configuration loaded"), {}, Tint::secondary));
        return items;
    }
    items.push_back(
        label(counted(static_cast<long long>(state.deck->buttonCount), "button") + QStringLiteral(" configured"), {},
              Tint::secondary));
    // The port the server was asked to use wins over the deck's. With 8080 in use and 9090 in the
    // deck, the lines read "Port: 8080" and "Restart required to use port 9090". Before the server
    // has a port, the state holds 0, so the deck's port is shown and no restart is mentioned.
    const long long shownPort = state.port >= 1 ? state.port : state.deck->port;
    items.push_back(label(QStringLiteral("Port: %1").arg(shownPort), {}, Tint::secondary));
    if (state.port >= 1 && state.port != state.deck->port) {
        items.push_back(
            label(QStringLiteral("Restart required to use port %1").arg(state.deck->port), {}, Tint::orange));
    }
    if (state.localAddress) {
        items.push_back(label(QStringLiteral("IP: ") + text(*state.localAddress), {}, Tint::secondary));
    }
    return items;
}

std::vector<MenuBarItem> items(const MenuBarState& state, bool launchAtLogin) {
    std::vector<Item> menu = statusSection(state);
    // No section is empty or starts or ends with a separator, so adding one before each never
    // doubles them or opens the menu with one. A new section must keep to this.
    for (auto section : {actionsSection(launchAtLogin), configInfoSection(state)}) {
        menu.push_back(separator());
        menu.insert(menu.end(), section.begin(), section.end());
    }
    menu.push_back(separator());
    menu.push_back(command(QStringLiteral("Quit"), Command::quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    return menu;
}

}  // namespace corvane::MenuBarView

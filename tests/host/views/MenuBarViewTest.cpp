// The tray menu's lines and icon for the services' states.

#include "host/views/MenuBarView.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Command = MenuBarItem::Command;
using Tint = MenuBarItem::Tint;

// Sample messages, each a short title and a longer description. The status section shows the
// title, "Copy Error Details" carries an error's description, and a warning's description appears
// in the configuration section.
const MenuBarError configError{"Config error", "The deck has an error on line 3."};
const MenuBarError serverError{"Port 9100 in use", "Another program listens on port 9100."};
const MenuBarError actionError{"Keystroke failed", "The keystroke could not be sent."};
const std::vector<MenuBarWarning> twoWarnings{{"Firewall blocks all", "Allow incoming connections in the firewall."},
                                              {"Duplicate IP", "192.168.1.20 is on two interfaces."}};

// "text [symbol tint]" per line; commands as "> text".
std::vector<std::string> lines(const std::vector<MenuBarItem>& items) {
    // Turns menu items into plain strings, so that a whole section can be compared at once and a
    // failure prints readable lines. A command with the text "Show Pairing QR Code" and the symbol
    // "qrcode" becomes "> Show Pairing QR Code [qrcode]". The tint is not written; a separate test
    // covers it.
    std::vector<std::string> shown;
    for (const MenuBarItem& item : items) {
        std::string line = item.kind == MenuBarItem::Kind::command ? "> " : "";
        line += item.text.toStdString();
        // The code is kept in the detail, apart from its label: "PIN:" and "123456" become "PIN:
        // 123456". Other items leave their detail out.
        if (item.style == MenuBarItem::Style::pairingCode) line += " " + item.detail.toStdString();
        if (!item.symbol.isEmpty()) line += " [" + item.symbol.toStdString() + "]";
        // Replaces what was built so far, so a separator reads the same whatever its other fields
        // hold. This has to come after the lines that append.
        if (item.kind == MenuBarItem::Kind::separator) line = "---";
        shown.push_back(line);
    }
    return shown;
}

MenuBarState withDeck(MenuBarState state, std::size_t buttons = 6, std::int64_t port = 9100) {
    // The state is a copy, so a case can write its other fields inline and leave the deck to this
    // helper. By default the deck asks for 9100, the port most cases run on, so no restart line
    // appears.
    state.deck = MenuBarState::Deck{buttons, port};
    return state;
}

// One state of the services with all that the user would see for it: the lines of the status
// section, the icon's name and the text offered for copying.
struct StatusCase {
    const char* name;
    MenuBarState state;
    std::vector<std::string> status;
    const char* icon;
    // What "Copy Error Details" copies; empty when the section has no such command.
    std::string copied;
};

// Test names show the case, not its bytes.
void PrintTo(const StatusCase& example, std::ostream* out) { *out << example.name; }

class MenuBarStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(MenuBarStatusTest, ShowsTheFirstThingThatNeedsTheUsersAttention) {
    const StatusCase& example = GetParam();
    const std::vector<MenuBarItem> status = MenuBarView::statusSection(example.state);
    // Lines and icon are worked out by separate functions from the same state. Checking them
    // together keeps the icon from telling something else than the menu.
    EXPECT_EQ(lines(status), example.status);
    EXPECT_EQ(MenuBarView::menuBarIconName(example.state).toStdString(), example.icon);
    // Stays empty when the section has no copy command, which is what the cases without an error
    // to copy expect.
    std::string copied;
    for (const MenuBarItem& item : status)
        if (item.command == Command::copyErrorDetails) copied = item.detail.toStdString();
    EXPECT_EQ(copied, example.copied);
}

// Starts with a space because it is appended directly to a title, as lines() does with a symbol.
const char* const warning = " [exclamationmark.triangle.fill]";

// The order is configuration error, server error, failed action, network warnings, connected
// phones, waiting. Most cases also set something of lower rank, which must not show: with a
// configuration error, neither the server error nor the two phones appear. Warnings differ from
// errors in that each one gets its line. A denied accessibility permission keeps the action's
// title but offers the settings in place of the copy command, so nothing is there to copy. One
// phone reads "1 device", three read "3 devices".
INSTANTIATE_TEST_SUITE_P(
    Priorities, MenuBarStatusTest,
    ::testing::Values(StatusCase{"ConfigErrorBeforeServerError",
                                 {.configError = configError, .serverError = serverError, .connectedClientCount = 2},
                                 {std::string("Config error") + warning, "> Copy Error Details"},
                                 "exclamationmark.circle.fill",
                                 configError.description},
                      StatusCase{
                          "ServerErrorBeforeActionError",
                          {.serverError = serverError, .actionError = actionError, .networkWarnings = twoWarnings},
                          {std::string("Port 9100 in use") + warning, "> Copy Error Details"},
                          "exclamationmark.circle.fill",
                          serverError.description},
                      StatusCase{"ActionError",
                                 {.actionError = actionError, .networkWarnings = twoWarnings},
                                 {std::string("Keystroke failed") + warning, "> Copy Error Details"},
                                 "exclamationmark.circle.fill",
                                 actionError.description},
                      StatusCase{"AccessibilityDenied",
                                 {.actionError = actionError, .actionErrorIsAccessibilityDenied = true},
                                 {std::string("Keystroke failed") + warning, "> Open Accessibility Settings\u2026"},
                                 "exclamationmark.circle.fill",
                                 ""},
                      StatusCase{"TwoNetworkWarnings",
                                 {.networkWarnings = twoWarnings, .connectedClientCount = 1},
                                 {std::string("Firewall blocks all") + warning, std::string("Duplicate IP") + warning},
                                 "exclamationmark.triangle.fill",
                                 ""},
                      StatusCase{"OnePhone",
                                 {.connectedClientCount = 1},
                                 {"Connected: 1 device [checkmark.circle.fill]"},
                                 "iphone.gen1.radiowaves.left.and.right",
                                 ""},
                      StatusCase{"ThreePhones",
                                 {.connectedClientCount = 3},
                                 {"Connected: 3 devices [checkmark.circle.fill]"},
                                 "iphone.gen1.radiowaves.left.and.right",
                                 ""},
                      StatusCase{"Waiting", {}, {"Waiting for connection... [wifi]"}, "iphone.gen1", ""}),
    [](const auto& info) { return info.param.name; });

// Configuration errors, server errors and failed actions share the same warning symbol in the
// lines above, so only the tint tells the first two from the third.
TEST(MenuBarViewTest, TheStatusTintsTellErrorsFromActionFailuresAndWarnings) {
    EXPECT_EQ(MenuBarView::statusSection({.configError = configError})[0].tint, Tint::red);
    EXPECT_EQ(MenuBarView::statusSection({.serverError = serverError})[0].tint, Tint::red);
    EXPECT_EQ(MenuBarView::statusSection({.actionError = actionError})[0].tint, Tint::orange);
    // Index 1 is the second warning's line: the tint applies to it too, not just to the first.
    EXPECT_EQ(MenuBarView::statusSection({.networkWarnings = twoWarnings})[1].tint, Tint::orange);
    EXPECT_EQ(MenuBarView::statusSection({.connectedClientCount = 1})[0].tint, Tint::green);
    EXPECT_EQ(MenuBarView::statusSection({})[0].tint, Tint::secondary);
}

// One state with the lines expected below the status section: pairing, discovery, warnings, deck,
// port and address.
struct ConfigInfoCase {
    const char* name;
    MenuBarState state;
    std::vector<std::string> lines;
};

// Test names show the case, not its bytes.
void PrintTo(const ConfigInfoCase& example, std::ostream* out) { *out << example.name; }

class MenuBarConfigInfoTest : public ::testing::TestWithParam<ConfigInfoCase> {};

TEST_P(MenuBarConfigInfoTest, ShowsPairingAndTheDeck) {
    // Whole sections are compared, so the separators count as well. A part without content has to
    // take its separator with it, or two "---" lines would follow each other.
    EXPECT_EQ(lines(MenuBarView::configInfoSection(GetParam().state)), GetParam().lines);
}

// A port of 0 means the server has not started. The deck's port is then shown, "Port: 9200", with
// no restart line. Once running on 9100 with a deck that wants 9200, both ports appear, the second
// as a restart notice. The QR code needs a running port and a local address: with 9100 but no
// address it is unavailable, and so it is with an address but port 0. The discovery line appears
// only while advertising. Without a deck, one line replaces the button count and the port.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuBarConfigInfoTest,
    ::testing::Values(
        ConfigInfoCase{
            "RunningOnTheDecksPort",
            withDeck({.port = 9100, .pairingCode = "123456", .isAdvertising = true, .localAddress = "192.168.1.20"}, 1),
            {"> Show Pairing QR Code [qrcode]", "---", "PIN: 123456", "> Regenerate PIN",
             "Discoverable on network [antenna.radiowaves.left.and.right]", "---", "1 button configured", "Port: 9100",
             "IP: 192.168.1.20"}},
        ConfigInfoCase{"DeckPortChangedWhileRunning",
                       withDeck({.port = 9100, .pairingCode = "123456", .localAddress = "192.168.1.20"}, 0, 9200),
                       {"> Show Pairing QR Code [qrcode]", "---", "PIN: 123456", "> Regenerate PIN", "---",
                        "0 buttons configured", "Port: 9100", "Restart required to use port 9200", "IP: 192.168.1.20"}},
        ConfigInfoCase{"NotStartedYet",
                       withDeck({.port = 0, .pairingCode = "123456", .localAddress = "192.168.1.20"}, 12, 9200),
                       {"QR Code unavailable [qrcode]", "---", "PIN: 123456", "> Regenerate PIN", "---",
                        "12 buttons configured", "Port: 9200", "IP: 192.168.1.20"}},
        ConfigInfoCase{"NoAddressAndWarnings",
                       withDeck({.networkWarnings = twoWarnings, .port = 9100, .pairingCode = "123456"}),
                       {"QR Code unavailable [qrcode]", "---", "PIN: 123456", "> Regenerate PIN", "---",
                        "Allow incoming connections in the firewall.", "192.168.1.20 is on two interfaces.", "---",
                        "6 buttons configured", "Port: 9100"}},
        ConfigInfoCase{"NoDeck",
                       {.port = 0, .pairingCode = "123456"},
                       {"QR Code unavailable [qrcode]", "---", "PIN: 123456", "> Regenerate PIN", "---",
                        "No configuration loaded"}}),
    [](const auto& info) { return info.param.name; });

TEST(MenuBarViewTest, TheMenuEndsWithQuitAndItsCommandsUseCtrl) {
    // The second argument is the login state, checked further down on the toggle.
    const std::vector<MenuBarItem> menu = MenuBarView::items(withDeck({.port = 9100}), true);
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.back().command, Command::quit);
    EXPECT_EQ(menu.back().shortcut, QKeySequence(QStringLiteral("Ctrl+Q")));
    // Quit stands apart from the other commands, behind a separator.
    EXPECT_EQ(menu[menu.size() - 2].kind, MenuBarItem::Kind::separator);
    // Collected by text, so the order of the menu does not matter here. As the whole map is
    // compared, a command that gains a shortcut without being listed below fails the test.
    std::map<std::string, QString> shortcuts;
    for (const MenuBarItem& item : menu)
        if (!item.shortcut.isEmpty()) shortcuts[item.text.toStdString()] = item.shortcut.toString();
    EXPECT_EQ(shortcuts, (std::map<std::string, QString>{{"Edit Config...", "Ctrl+E"},
                                                         {"Reload Config", "Ctrl+R"},
                                                         {"Manage Secrets...", "Ctrl+Shift+S"},
                                                         {"Quit", "Ctrl+Q"}}));
    // Finds the first item with this command. The assertion after it has to come before the
    // iterator is used, since end() must not be dereferenced.
    const auto toggle = std::ranges::find(menu, Command::launchAtLogin, &MenuBarItem::command);
    ASSERT_NE(toggle, menu.end());
    EXPECT_TRUE(toggle->checked);
    const auto picker = std::ranges::find(menu, Command::colorPicker, &MenuBarItem::command);
    ASSERT_NE(picker, menu.end());
    EXPECT_EQ(picker->toolTip, "Pick a color - hex code is copied to clipboard");
}

}  // namespace
}  // namespace corvane

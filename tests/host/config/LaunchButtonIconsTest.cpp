#include "host/config/LaunchButtonIcons.h"
#include "tests/host/config/TestDecks.h"
#include "tests/host/support/simulated/SimulatedApplicationIcons.h"

#include <gtest/gtest.h>
#include <QtGui/QImage>

namespace corvane {
namespace {

using host_test::deck;
using host_test::hiddenPage;
using host_test::page;

ButtonConfig launcher(std::string id, std::optional<std::string> bundleId,
                      std::optional<std::string> action = "launchApp") {
    ButtonConfig made = host_test::button(std::move(id));
    made.action = std::move(action);
    made.bundleId = std::move(bundleId);
    made.appIconData = "from the deck file";
    return made;
}

QImage decoded(const std::optional<std::string>& base64) {
    if (!base64) return {};
    return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(*base64)), "PNG");
}

TEST(LaunchButtonIcons, LaunchButtonsEverywhereGetFreshIconsAndOthersKeepTheirs) {
    SimulatedApplicationIcons icons;
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    icons.install("org.example.Editor", icon);
    ButtonGroup group;
    group.id = "g";
    group.buttons = {launcher("member", "org.example.Editor")};
    const Config config = LaunchButtonIcons::populateAppIcons(
        deck({page("home", {launcher("editor", "org.example.Editor"), launcher("gone", "org.example.Gone"),
                            launcher("unnamed", std::nullopt), launcher("other", "org.example.Editor", "inject"),
                            launcher("default", "org.example.Editor", std::nullopt), group}),
              hiddenPage("hidden", {launcher("hidden", "org.example.Editor")})}),
        icons);
    const auto& entries = config.pages[0].buttons;
    EXPECT_EQ(decoded(entries[0].button()->appIconData).size(), QSize(48, 48));
    EXPECT_FALSE(entries[1].button()->appIconData) << "no such application: the deck file's icon goes too";
    EXPECT_EQ(entries[2].button()->appIconData, "from the deck file");
    EXPECT_EQ(entries[3].button()->appIconData, "from the deck file");
    EXPECT_EQ(entries[4].button()->appIconData, "from the deck file") << "no action is inject";
    EXPECT_EQ(decoded(entries[5].group()->buttons[0].appIconData).size(), QSize(48, 48));
    EXPECT_EQ(decoded(config.pages[1].buttons[0].button()->appIconData).size(), QSize(48, 48));
}

}  // namespace
}  // namespace corvane

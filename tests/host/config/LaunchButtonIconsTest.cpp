/*
 * Checks how LaunchButtonIcons replaces the icons of a deck's launch buttons. Each test builds a
 * deck whose buttons start with the same fixed icon text, copies it, runs populate on the copy's
 * pages and then looks at icons and at sharing. The simulated icon source both supplies images and
 * records lookups, so one LaunchButtonIcons object can be followed over several loads. Comparing
 * addresses shows whether an entry or page was written, because a copy shares its storage until
 * then.
 */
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

// The fixed appIconData tells the three outcomes apart: the text is unchanged when a button was
// skipped, gone when the application was not found, and PNG data when an icon was found.
ButtonConfig launcher(std::string id, std::optional<std::string> bundleId,
                      std::optional<std::string> action = "launchApp") {
    ButtonConfig made = host_test::button(std::move(id));
    made.action = std::move(action);
    made.bundleId = std::move(bundleId);
    made.appIconData = "from the deck file";
    return made;
}

// A missing or undecodable icon gives a null QImage, whose size is 0 by 0, so a comparison with 48
// by 48 fails cleanly instead of reading an empty optional.
QImage decoded(const SharedOptional<std::string>& base64) {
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
    const Config loaded =
        deck({page("home", {launcher("editor", "org.example.Editor"), launcher("gone", "org.example.Gone"),
                            launcher("unnamed", std::nullopt), launcher("other", "org.example.Editor", "inject"),
                            launcher("default", "org.example.Editor", std::nullopt), group}),
              hiddenPage("hidden", {launcher("hidden", "org.example.Editor")})});
    // The loaded deck stays untouched as the reference; populate writes to this copy.
    Config config = loaded;
    LaunchButtonIcons(icons).populate(config.pages);
    // Reading through a const view keeps the check itself from asking for write access, which
    // could unshare the entries whose addresses are compared next.
    const auto& entries = std::as_const(config).pages[0].buttons;
    EXPECT_EQ(&entries[2], &loaded.pages[0].buttons[2]) << "an entry left as it was stays shared with the loaded deck";
    // The installed image is 16 by 16, so a size of 48 also shows that the icon was scaled.
    EXPECT_EQ(decoded(entries[0].button()->appIconData).size(), QSize(48, 48));
    EXPECT_FALSE(entries[1].button()->appIconData) << "no such application: the deck file's icon goes too";
    EXPECT_EQ(entries[2].button()->appIconData, "from the deck file");
    EXPECT_EQ(entries[3].button()->appIconData, "from the deck file");
    EXPECT_EQ(entries[4].button()->appIconData, "from the deck file") << "no action is inject";
    EXPECT_EQ(decoded(entries[5].group()->buttons[0].appIconData).size(), QSize(48, 48));
    EXPECT_EQ(decoded(config.pages[1].buttons[0].button()->appIconData).size(), QSize(48, 48));
    EXPECT_TRUE(
        entries[0].button()->appIconData.sharesWith(std::as_const(config).pages[1].buttons[0].button()->appIconData))
        << "the buttons that launch one application share its icon text";
}

TEST(LaunchButtonIcons, EachApplicationIsLookedUpOnceUntilTheApplicationsChange) {
    SimulatedApplicationIcons icons;
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    icons.install("org.example.Editor", red);
    const Config loaded = deck({page("one", {launcher("a", "org.example.Editor"), launcher("b", "org.example.Gone")}),
                                page("two", {launcher("c", "org.example.Editor"), launcher("d", "org.example.Gone")})});
    LaunchButtonIcons launchButtons(icons);

    Config first = loaded;
    launchButtons.populate(first.pages);
    Config second = loaded;
    launchButtons.populate(second.pages);
    // Four launch buttons in each of two loads name two applications, yet two lookups are
    // recorded, in the order the buttons appear. A failed lookup is remembered like a successful
    // one.
    EXPECT_EQ(icons.lookups(), (std::vector<std::string>{"org.example.Editor", "org.example.Gone"}))
        << "found or not, each application once for both loads";
    EXPECT_EQ(second, first);

    // A page whose icons are already right is not written, so it stays shared.
    Config again = first;
    launchButtons.populate(again.pages);
    EXPECT_EQ(&std::as_const(again.pages)[0], &std::as_const(first.pages)[0]);

    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    icons.install("org.example.Gone", blue);
    Config afterInstall = loaded;
    launchButtons.populate(afterInstall.pages);
    // Two lookups from the first load, none from the next two, and two more after the installation
    // make 4. Editor is looked up again although only Gone was installed.
    EXPECT_EQ(icons.lookups().size(), 4U) << "an installation makes every application be looked up again";
    EXPECT_EQ(decoded(afterInstall.pages[1].buttons[1].button()->appIconData).size(), QSize(48, 48));
}

}  // namespace
}  // namespace corvane

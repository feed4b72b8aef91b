/*
 * Checks the four item types that describe live state: dock apps, browser tabs, editor windows and
 * spaces. Each is decoded from JSON or YAML and compared with exact JSON text, which fixes key
 * order and the omission of absent fields. Further tests cover what decoding refuses, the domain
 * shown for a tab, and the runtime ids built and recognised by the types.
 */
#include "core/model/BrowserTab.h"
#include "core/model/DockApp.h"
#include "core/model/MacSpace.h"
#include "core/model/VSCodeWindow.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace corvane {
namespace {

using namespace coding_test;
using Kind = codec::DecodingError::Kind;

TEST(DockApp, RoundTripsAndKnowsFolders) {
    const char* json =
        R"({"id":"com.apple.Safari","label":"Safari","bundleId":"com.apple.Safari","iconData":"iVBORw0KGgo=","isRunning":true,"isPersistent":false})";
    auto app = fromJSON<DockApp>(json);
    // The message after << is evaluated only when the assertion fails, so error() is not called on
    // a successful result.
    ASSERT_TRUE(app) << app.error().describe();
    EXPECT_EQ(jsonText(*app), json);
    EXPECT_FALSE(app->isFolder());

    // YAML accepts yes and no as booleans here, and they come out as true and false in JSON.
    auto folder = fromYAML<DockApp>(
        "id: downloads\nlabel: Downloads\nbundleId: downloads\nisRunning: no\nfolderPath: ''\nisPersistent: yes\n");
    ASSERT_TRUE(folder) << folder.error().describe();
    // What marks a folder is the presence of folderPath, not its content, so testing the path for
    // emptiness would break this case.
    EXPECT_TRUE(folder->isFolder()) << "an empty path still marks a folder";
    EXPECT_EQ(
        jsonText(*folder),
        R"({"id":"downloads","label":"Downloads","bundleId":"downloads","isRunning":false,"folderPath":"","isPersistent":true})");
    expectYAMLRoundTrip(*folder);
}

// Each block breaks one rule on a different type: a missing key, text where a number belongs, null
// for a required field, and a negative value for an unsigned one.
TEST(LiveSectionItems, RequiredKeysAndTypes) {
    auto noPersistence = fromJSON<DockApp>(R"({"id":"a","label":"A","bundleId":"a","isRunning":true})");
    ASSERT_FALSE(noPersistence);
    EXPECT_EQ(noPersistence.error().key, "isPersistent");

    // A quoted "1" is not converted to a number.
    auto tabIndexText = fromJSON<BrowserTab>(
        R"({"id":"safari-1-1","url":"u","title":"t","windowIndex":1,"tabIndex":"1","browser":"Safari"})");
    ASSERT_FALSE(tabIndexText);
    EXPECT_EQ(tabIndexText.error().kind, Kind::TypeMismatch);
    EXPECT_EQ(tabIndexText.error().pathText(), "tabIndex");

    auto nullTitle = fromJSON<VSCodeWindow>(R"({"id":"vscode-0","title":null,"projectName":"p","windowIndex":0})");
    ASSERT_FALSE(nullTitle);
    EXPECT_EQ(nullTitle.error().kind, Kind::ValueNotFound);

    auto negativeSpaceID =
        fromYAML<MacSpace>("id: space-1\nnumber: 1\nlabel: '1'\nisCurrent: true\nspaceID: -1\ndisplayUUID: D\n");
    ASSERT_FALSE(negativeSpaceID);
    EXPECT_EQ(negativeSpaceID.error().pathText(), "spaceID");
}

// Uses the largest unsigned 64-bit value, 18446744073709551615. Passing it through a signed
// integer or a double on the way in or out would change it.
TEST(MacSpace, SpaceIDAboveTheSignedRangeSurvives) {
    const char* json =
        R"({"id":"space-2","number":2,"label":"Mail","isCurrent":false,"spaceID":18446744073709551615,"displayUUID":"37D8832A"})";
    auto fromPhone = fromJSON<MacSpace>(json);
    ASSERT_TRUE(fromPhone) << fromPhone.error().describe();
    EXPECT_EQ(fromPhone->spaceID, UINT64_MAX);
    EXPECT_EQ(jsonText(*fromPhone), json);

    auto fromDeck = fromYAML<MacSpace>(
        "id: space-2\nnumber: 2\nlabel: Mail\nisCurrent: false\nspaceID: 18446744073709551615\ndisplayUUID: "
        "37D8832A\n");
    ASSERT_TRUE(fromDeck) << fromDeck.error().describe();
    // Both formats must give the same item, not merely the same spaceID.
    EXPECT_EQ(*fromDeck, *fromPhone);
    expectYAMLRoundTrip(*fromDeck);
}

TEST(VSCodeWindow, RoundTripsWithAndWithoutFolder) {
    const char* json =
        R"({"id":"vscode-0","title":"main.cpp — deck","projectName":"deck","windowIndex":0,"folderPath":"/src/deck"})";
    auto window = fromJSON<VSCodeWindow>(json);
    ASSERT_TRUE(window) << window.error().describe();
    EXPECT_EQ(jsonText(*window), json);
    // Once the optional is cleared, its key disappears from the output instead of being written as
    // null.
    window->folderPath.reset();
    EXPECT_EQ(jsonText(*window), R"({"id":"vscode-0","title":"main.cpp — deck","projectName":"deck","windowIndex":0})");
}

TEST(BrowserTab, RoundTripsInKeyOrder) {
    const char* json =
        R"({"id":"google chrome-1-3","url":"https://example.com","title":"Example","faviconData":"AAA=","windowIndex":1,"tabIndex":3,"browser":"Google Chrome"})";
    auto tab = fromJSON<BrowserTab>(json);
    ASSERT_TRUE(tab) << tab.error().describe();
    EXPECT_EQ(jsonText(*tab), json);
    expectYAMLRoundTrip(*tab);
}

TEST(BrowserTab, DisplayDomain) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.example.com/path?q=1", "example.com"},
        {"https://example.com:8443/x", "example.com"},
        {"https://user:pw@www.example.org", "example.org"},
        {"http://WWW.example.com/", "WWW.example.com"},
        {"https://docs.www.example.com/", "docs.www.example.com"},
        {"https://wwwexample.com/", "wwwexample.com"},
        {"http://[::1]:8080/", "::1"},
        {"//www.cdn.net/lib.js", "cdn.net"},
        {"example.com/path", "example.com/path"},
        {"localhost:3000/app", "localhost:3000/app"},
        {"file:///Users/me/index.html", "file:///Users/me/index.html"},
        {"about:blank", "about:blank"},
        {"", ""},
        {"https://exa mple.com/", "https://exa mple.com/"},
        {"https://example.com:port/", "https://example.com:port/"},
        {"https://example.com/%zz", "https://example.com/%zz"},
        {"1http://example.com", "1http://example.com"},
    };
    for (const auto& [url, expected] : cases) {
        BrowserTab tab{.url = url};
        EXPECT_EQ(tab.displayDomain(), expected) << url;
    }
}

// Building an id and recognising one are not exact inverses. The builder accepts a browser or an
// index that the recogniser then refuses, so a built id must not be assumed to pass.
TEST(LiveSectionItems, RuntimeIDsForwardToTheSharedRules) {
    // The browser name is lowercased but keeps its space; window and tab index follow.
    EXPECT_EQ(BrowserTab::runtimeID("Google Chrome", 1, 3), "google chrome-1-3");
    EXPECT_TRUE(BrowserTab::isRuntimeID("safari-1-2"));
    EXPECT_FALSE(BrowserTab::isRuntimeID(BrowserTab::runtimeID("Arc", 1, 2)));
    EXPECT_EQ(VSCodeWindow::runtimeID(-1), "vscode--1");
    // The index has to be plain digits: the second hyphen rules out "vscode--1", while the leading
    // zeros of "vscode-007" are accepted.
    EXPECT_FALSE(VSCodeWindow::isRuntimeID("vscode--1"));
    EXPECT_TRUE(VSCodeWindow::isRuntimeID("vscode-007"));
    EXPECT_EQ(MacSpace::runtimeID(3), "space-3");
    EXPECT_TRUE(MacSpace::isRuntimeID("space-3"));
    EXPECT_FALSE(MacSpace::isRuntimeID("spaces-3"));
}

}  // namespace
}  // namespace corvane

/*
 * Fixes the wording of the browser, VS Code and workspace errors, and the mapping between browser
 * names and types. The action tests expect some of these same sentences inside an InjectionError,
 * so a change of wording has to be made there too.
 */
#include "host/actions/BrowserError.h"
#include "host/actions/BrowserType.h"
#include "host/actions/SpacesError.h"
#include "host/actions/VSCodeError.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(LiveServiceErrorsTest, Descriptions) {
    EXPECT_EQ(BrowserError::tabNotFound("Tab at window 3, tab 1").describe(),
              "No tab found matching 'Tab at window 3, tab 1' in Chromium or Chrome.");
    EXPECT_EQ(BrowserError::appleScriptFailed("Unexpected result: X").describe(),
              "Browser automation failed: Unexpected result: X");
    EXPECT_EQ(BrowserError::noBrowserRunning().describe(),
              "No browser can be reached. Start Chromium or Chrome with its remote debugging port first.");
    EXPECT_EQ(BrowserError::noWindowsOpen().describe(), "No browser windows are open.");

    EXPECT_EQ(VSCodeError::windowNotFound(2).describe(), "VS Code window 2 not found.");
    EXPECT_EQ(VSCodeError::appleScriptFailed("denied").describe(), "VS Code automation failed: denied");
    EXPECT_EQ(VSCodeError::notRunning().describe(), "VS Code is not running.");

    EXPECT_EQ(SpacesError::invalidSpaceNumber(12).describe(),
              "Invalid workspace number: 12. Workspaces are numbered from 1.");
    // The detail stands in the middle here, with the EWMH hint after it; in the two automation
    // errors above it ends the text.
    EXPECT_EQ(SpacesError::switchFailed("timeout").describe(),
              "Failed to switch workspace: timeout. Make sure the window manager lets other programs switch workspaces "
              "(EWMH).");
}

TEST(LiveServiceErrorsTest, BrowserNames) {
    EXPECT_EQ(codec::rawText(BrowserType::safari), "Safari");
    EXPECT_EQ(codec::rawText(BrowserType::chrome), "Google Chrome");
    EXPECT_EQ(browserOfTab("Safari"), BrowserType::safari);
    // Names are compared with their exact case, and "safari" is not an error but falls back to
    // Chrome. A caller therefore gets a browser type even for a name that does not match.
    EXPECT_EQ(browserOfTab("safari"), BrowserType::chrome);
}

}  // namespace
}  // namespace corvane

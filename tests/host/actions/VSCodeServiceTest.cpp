/*
 * Checks how VS Code windows are found, named and brought to the front, from pure functions up to
 * a real X11 desktop. Project names come from window titles, and folders come from stored window
 * frames that are matched against the frames on screen. Focusing takes one of two paths: with a
 * folder the command-line tool is run, without one a window is picked by its title and activated.
 * The middle tests use simulated windows and a simulated clock, with a stub script as the tool,
 * and the last one uses real windows under a window manager.
 */
#include "host/actions/VSCodeService.h"
#include "host/actions/VSCodeStoredWindows.h"
#include "host/platform/time/SystemClock.h"
#include "host/platform/windows/X11WindowLayer.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/PrivateDesktop.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/X11TestWindow.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::run;

// The application name at the end is dropped, then the leading file name if anything follows it.
// "notes.md - my-app - Work - Visual Studio Code" therefore leaves "my-app - Work": the rest stays
// joined, and a hyphen without spaces does not split.
TEST(VSCodeProjectNameTest, TakesTheProjectFromEitherSeparator) {
    const std::vector<std::pair<std::string, std::string>> titles = {
        {"main.ts \u2014 myproject \u2014 Visual Studio Code", "myproject"},
        {"Welcome \u2014 myproject", "myproject"},
        {"myproject", "myproject"},
        {"main.ts - myproject - Visual Studio Code", "myproject"},
        {"\u25cf notes.md - my-app - Work - Visual Studio Code", "my-app - Work"},
        {"myproject - Visual Studio Code", "myproject"},
        {"Untitled-1 - scratch", "scratch"},
    };
    for (const auto& [title, project] : titles) EXPECT_EQ(VSCodeService::extractProjectName(title), project) << title;
}

// Either part may be absent, as in a window without a folder or one without a saved frame.
VSCodeStoredWindow stored(std::optional<std::string> folder, std::optional<VSCodeUIState> frame) {
    return VSCodeStoredWindow{std::move(folder), frame};
}

// Live coordinates are cut to whole numbers before they are compared with the stored ones. So x =
// 103.99 counts as 103, 3 away from 100 and accepted, while 104 is 4 away and refused. A width of
// 1220 is 20 away and fits; 1221 does not.
TEST(VSCodeStoredWindowsTest, MatchesWithinThreeInPlaceAndTwentyInSize) {
    const VSCodeUIState frame{100, 100, 1200, 800};
    struct Case {
        double x, y, width, height;
        bool matches;
    };
    const std::vector<Case> cases = {
        {102.9, 97.5, 1219, 781, true},  // truncated: 2, 3, 19, 19
        {103.99, 103, 1220, 820, true}, {104, 100, 1200, 800, false},   {100, 96.9, 1200, 800, false},  // 96 is 4 away
        {100, 100, 1221, 800, false},   {100, 100, 1200, 779.5, false},  // 779 is 21 away
    };
    for (const Case& c : cases) {
        // A match uses up its entry, so each row needs a new set.
        VSCodeStoredWindows windows({stored("file:///home/me/src/my%20app", frame)});
        const auto match = windows.takeMatch(c.x, c.y, c.width, c.height);
        EXPECT_EQ(match.has_value(), c.matches) << c.x << "," << c.y << " " << c.width << "x" << c.height;
        if (match) {
            // The path is percent-decoded, and the project name is its last component.
            EXPECT_EQ(*match, (StoredWindowMatch{"my app", "/home/me/src/my app"}));
        }
    }
}

TEST(VSCodeStoredWindowsTest, EachEntryServesOneWindowAndEntriesWithoutAFolderStayFree) {
    const VSCodeUIState frame{0, 0, 800, 600};
    VSCodeStoredWindows windows({stored(std::nullopt, frame), stored("file:///a", frame), stored("not a url", frame),
                                 stored("file:///b", std::nullopt), stored("file:///c", frame)});
    // The first entry has the right frame but no folder, so it is passed over and the second one
    // answers.
    EXPECT_EQ(windows.takeMatch(0, 0, 800, 600)->folderPath, "/a");
    EXPECT_EQ(windows.takeMatch(1, 1, 801, 601)->folderPath, "/c");
    EXPECT_FALSE(windows.takeMatch(0, 0, 800, 600));
}

TEST(VSCodeStoredWindowsTest, ReadsTheLastActiveWindowFirstAndRefusesMalformedState) {
    host_test::LogCapture log;
    const auto parsed = VSCodeStoredWindows::parse(R"({"theme":"dark","windowsState":{
        "lastActiveWindow":{"folder":"file:///last","uiState":{"mode":1,"x":0,"y":0,"width":900,"height":700}},
        "openedWindows":[{"folder":"file:///other","uiState":{"x":50,"y":50,"width":900,"height":700}},{"backupPath":"/x"}]}})");
    // The last active window and two opened ones make three. The entry with neither folder nor
    // frame still counts, and unknown keys such as "theme" do not disturb the parse.
    EXPECT_EQ(parsed.size(), 3u);
    EXPECT_TRUE(log.contains("Read 3 windows from VS Code storage.json"));

    // The first two have no usable windowsState object. The other two have one, but a frame lacks
    // its height or holds a fraction. A frame may be absent altogether, as above, but one that is
    // present must be complete and whole-numbered.
    const std::vector<std::pair<std::string, std::string>> malformed = {
        {"not json", "Could not parse windowsState from storage.json"},
        {R"({"windowsState":[]})", "Could not parse windowsState from storage.json"},
        {R"({"windowsState":{"openedWindows":[{"folder":"file:///a","uiState":{"x":1,"y":2,"width":3}}]}})",
         "Could not decode windowsState structure"},
        {R"({"windowsState":{"openedWindows":[{"folder":"file:///a","uiState":{"x":1.5,"y":2,"width":3,"height":4}}]}})",
         "Could not decode windowsState structure"},
    };
    for (const auto& [text, line] : malformed) {
        log.clear();
        EXPECT_EQ(VSCodeStoredWindows::parse(text).size(), 0u) << text;
        EXPECT_TRUE(log.contains(QString::fromStdString(line))) << text;
    }
    log.clear();
    // An unreadable file gives an empty set and a log line instead of an error, so callers need no
    // separate failure path.
    EXPECT_EQ(VSCodeStoredWindows::read(QStringLiteral("/nonexistent/storage.json")).size(), 0u);
    EXPECT_TRUE(log.contains("Could not read VS Code storage.json"));
}

// The default frame is large enough to be listed; the listing test passes a small one to get a
// window left out.
DesktopWindow codeWindow(std::uint32_t id, std::string title, WindowFrame frame = {0, 0, 1200, 800}) {
    DesktopWindow window{id, "", "code", "Code", std::move(title)};
    window.frame = frame;
    return window;
}

// Members are built in the order they are declared, and the service's initializer uses windows,
// clock and the path of tools, so service must stay last. Its only tool candidate is "code" in
// that temporary folder, which does not exist until a test writes it.
class VSCodeServiceTest : public ::testing::Test {
protected:
    // Callers pass only the value of windowsState; the enclosing object is added here.
    void writeStorage(const QByteArray& windowsState) {
        home.writeFile(QStringLiteral(".config/Code/User/globalStorage/storage.json"),
                       R"({"windowsState":)" + windowsState + "}");
    }

    host_test::TemporaryHome home;
    SimulatedWindowLayer windows;
    SimulatedClock clock;
    QTemporaryDir tools;
    VSCodeService service{windows, clock, {tools.filePath(QStringLiteral("code"))}};
};

TEST_F(VSCodeServiceTest, ListsWindowsFrontToBackWithTitlesThenStoredFoldersThenNumbers) {
    writeStorage(R"({"openedWindows":[
        {"folder":"file:///home/me/api","uiState":{"x":40,"y":40,"width":1200,"height":800}},
        {"folder":"file:///home/me/web","uiState":{"x":600,"y":0,"width":1200,"height":800}}]})");
    DesktopWindow dialog = codeWindow(5, "Open Folder");
    dialog.type = WindowType::dialog;
    // The list runs from bottom to top, so the result is reversed. Window 4 is named by its title
    // and gets its folder from the frame at 600,0. Window 2 has no title, but its frame is off by
    // 1, 2, 10 and 10 from the stored api. Window 1 matches nothing and is named by its position,
    // 3. Firefox, the dialog and the 100x500 window are left out.
    windows.setWindows({
        codeWindow(1, "", {900, 900, 1200, 800}),  // bottom: third
        codeWindow(2, "", {41, 42, 1190, 790}),    // stored api
        DesktopWindow{3, "", "firefox", "firefox", "Docs - Mozilla Firefox"},
        codeWindow(4, "index.ts - web - Visual Studio Code", {600, 0, 1200, 800}),  // top: first
        dialog,
        codeWindow(6, "small", {0, 0, 100, 500}),
    });
    const auto listed = run(service.getVSCodeWindows());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], (VSCodeWindow{"vscode-1", "web", "web", 1, "/home/me/web"}));
    EXPECT_EQ(listed[1], (VSCodeWindow{"vscode-2", "api", "api", 2, "/home/me/api"}));
    EXPECT_EQ(listed[2], (VSCodeWindow{"vscode-3", "VS Code 3", "VS Code 3", 3, std::nullopt}));
}

TEST_F(VSCodeServiceTest, ListsNothingWithoutWindowsAndAtMostFifty) {
    host_test::LogCapture log;
    EXPECT_TRUE(run(service.getVSCodeWindows()).empty());
    EXPECT_TRUE(log.contains("No VS Code windows found"));

    std::vector<DesktopWindow> many;
    // The highest id is added last and so lies in front, which is why p52 leads the shortened
    // list.
    for (std::uint32_t id = 1; id <= 52; ++id) many.push_back(codeWindow(id, "f - p" + std::to_string(id)));
    windows.setWindows(many);
    const auto listed = run(service.getVSCodeWindows());
    EXPECT_EQ(listed.size(), 50u);
    EXPECT_EQ(listed.front().projectName, "p52");
    EXPECT_TRUE(log.contains("Found 52 VS Code windows, 52 with project names"));
    EXPECT_TRUE(log.contains("VS Code has 52 windows, limiting to 50 for iOS client."));
}

TEST_F(VSCodeServiceTest, FocusByTitleRaisesTheFirstWindowThatNamesTheProject) {
    // The last entry is in front. Window 3 is the frontmost whose title names "shop", ahead of 2
    // and 1. Its quotes and backslash show that a name is compared literally.
    windows.setWindows({codeWindow(1, "a.ts - shop - Visual Studio Code"), codeWindow(2, "b.ts \u2014 shop"),
                        codeWindow(3, "my \"q\\uoted\" shop"), codeWindow(4, "c.ts - blog - Visual Studio Code")});
    EXPECT_TRUE(run(service.focusWindow(std::nullopt, "shop")));
    EXPECT_EQ(windows.operations().back(), "activate 3");  // the front one that ends with the name
    EXPECT_TRUE(run(service.focusWindow(std::nullopt, "blog")));
    EXPECT_EQ(windows.operations().back(), "activate 4");
    EXPECT_TRUE(run(service.focusWindow(std::nullopt, "my \"q\\uoted\" shop")));
    EXPECT_EQ(windows.operations().back(), "activate 3");

    host_test::LogCapture log;
    // A search by name has no window number to report, so the error carries 0.
    EXPECT_EQ(run(service.focusWindow(std::nullopt, "missing")).error(), VSCodeError::windowNotFound(0));
    EXPECT_EQ(VSCodeError::windowNotFound(0).describe(), "VS Code window 0 not found.");
    EXPECT_TRUE(log.contains("VS Code window not found for project: missing"));
}

TEST_F(VSCodeServiceTest, FocusByTitleNeedsAVSCodeWindow) {
    // The title would fit, but the class is not VS Code's. With no such window at all the error is
    // notRunning, not windowNotFound.
    windows.setWindows({DesktopWindow{1, "", "firefox", "firefox", "shop - Mozilla Firefox"}});
    EXPECT_EQ(run(service.focusWindow(std::nullopt, "shop")).error(), VSCodeError::notRunning());
}

// The command-line tool is a stub script in a folder of the test.
class VSCodeCLITest : public VSCodeServiceTest {
protected:
    // Writing again replaces the earlier script. A failed assertion in here leaves only this
    // helper and not the calling test, though the test is still marked as failed.
    void stub(const QByteArray& body) {
        QFile file(tools.filePath(QStringLiteral("code")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A missing file reads as empty, which means the recording stub has not run.
    QByteArray recorded() {
        QFile file(tools.filePath(QStringLiteral("args")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Brackets around each argument make its boundaries visible, so a folder split at a space
    // would show up as two pairs. It relies on printf being built into the shell, since PATH leads
    // nowhere in these tests.
    QByteArray recordArguments() {
        return "for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + tools.filePath(QStringLiteral("args")).toUtf8() +
               "'";
    }

    void SetUp() override {
        // Only the test's stub: no "code" from the machine's PATH.
        previousPath_ = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
    }
    // The environment belongs to the whole process, so later tests would otherwise inherit the
    // empty search path.
    void TearDown() override { qputenv("PATH", previousPath_); }

private:
    QByteArray previousPath_;
};

TEST_F(VSCodeCLITest, OpensTheFolderWithTheToolEvenWithoutAWindow) {
    stub(recordArguments());
    // The quote, the $(here) and the spaces would all be altered if the command passed through a
    // shell. Arriving unchanged as one argument shows that it does not.
    const std::string folder = "/home/me/it's $(here) -- x";
    EXPECT_TRUE(run(service.focusWindow(folder, "here")));
    EXPECT_EQ(recorded(), "[--reuse-window][/home/me/it's $(here) -- x]");
}

TEST_F(VSCodeCLITest, ReportsHowTheToolEnded) {
    host_test::LogCapture log;
    stub("exit 1");
    const auto failed = run(service.focusWindow("/p", "p"));
    EXPECT_EQ(failed.error(), VSCodeError::appleScriptFailed("CLI exit code: 1"));
    EXPECT_EQ(failed.error().describe(), "VS Code automation failed: CLI exit code: 1");
    EXPECT_TRUE(log.contains("VS Code CLI failed with status 1"));

    // The shell itself starts and then fails to find the program, so this is an ordinary exit with
    // status 127. The case below differs in that the process cannot start at all.
    stub("exec /nonexistent/interpreter");
    EXPECT_EQ(run(service.focusWindow("/p", "p")).error(), VSCodeError::appleScriptFailed("CLI exit code: 127"));

    // A script whose interpreter is missing cannot be started.
    QFile broken(tools.filePath(QStringLiteral("code")));
    // The executable permission set by the earlier stub stays on the file, so the start fails
    // because of the interpreter and not because of the mode.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("#!/nonexistent/interpreter\n");
    broken.close();
    const auto notStarted = run(service.focusWindow("/p", "p"));
    ASSERT_FALSE(notStarted);
    EXPECT_EQ(notStarted.error().kind, VSCodeError::Case::appleScriptFailed);
    // The wording comes from the failed start and may differ between systems, so only its presence
    // is checked.
    EXPECT_FALSE(notStarted.error().message.empty());
    EXPECT_TRUE(log.contains("Failed to run VS Code CLI: "));
}

TEST_F(VSCodeCLITest, AToolThatHangsIsEndedAfterItsBound) {
    // The script sets its own PATH to find sleep, and exec makes sleep replace the shell, so
    // ending the process leaves no child behind.
    stub("PATH=/usr/bin:/bin exec sleep 300");
    std::optional<std::expected<void, VSCodeError>> result;
    host_test::keepResult(service.focusWindow(std::string("/p"), "p"), result);
    // The time limit must be registered on the simulated clock before the clock moves; advancing
    // earlier would pass it by and the wait below would fail.
    ASSERT_TRUE(host_test::waitUntil([&] { return clock.pendingCalls() == 1; }));
    clock.advance(VSCodeService::cliTimeout);
    ASSERT_TRUE(host_test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::unexpected(VSCodeError::appleScriptFailed("VS Code CLI did not finish in time")));
}

TEST_F(VSCodeCLITest, WithoutAToolOrWithAFolderThatCouldReadAsAnOption) {
    host_test::LogCapture log;
    // No stub has been written and PATH leads nowhere, so neither place offers a tool.
    EXPECT_EQ(run(service.focusWindow("/p", "p")).error(), VSCodeError::appleScriptFailed("VS Code CLI not found"));
    EXPECT_TRUE(log.contains("VS Code CLI not found. Install with 'Shell Command: Install \"code\" command in PATH'."));

    stub(recordArguments());
    // The tool exists by now, so this refusal comes from the check of the folder. The empty record
    // below confirms that the tool was not started with it.
    EXPECT_EQ(run(service.focusWindow("--install-extension=evil", "p")).error(),
              VSCodeError::appleScriptFailed("Not an absolute folder path: --install-extension=evil"));
    EXPECT_TRUE(recorded().isEmpty());
}

TEST_F(VSCodeCLITest, TheToolIsFoundOnPathFirst) {
    QTemporaryDir onPath;
    QFile tool(onPath.filePath(QStringLiteral("code")));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n");
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // Both places now hold a tool, so the first result shows which is preferred.
    stub("exit 0");
    qputenv("PATH", onPath.path().toUtf8());
    EXPECT_EQ(service.resolveVSCodeCLIPath(), onPath.filePath(QStringLiteral("code")));
    // The path is looked up again on each call, so a changed PATH takes effect on the same
    // service.
    qputenv("PATH", "/nonexistent");
    EXPECT_EQ(service.resolveVSCodeCLIPath(), tools.filePath(QStringLiteral("code")));
}

// A real window of class "Code" on a desktop of its own, under openbox, raised by its title.
TEST(VSCodeServiceDesktopTest, RaisesAWindowOfClassCodeByItsTitle) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    host_test::PrivateDesktop desktop;
    ASSERT_FALSE(desktop.displayName().isEmpty());
    const std::string display = desktop.displayName().toStdString();
    host_test::X11TestWindow shop(display, "code", "Code", "main.ts - shop - Visual Studio Code");
    host_test::X11TestWindow blog(display, "code", "Code", "post.md - blog - Visual Studio Code");
    // The title names the project, but the class differs; it must neither be listed nor be raised
    // in place of the real one.
    host_test::X11TestWindow other(display, "gedit", "Gedit", "shop");
    // wmctrl lists the two with their class once openbox manages them.
    ASSERT_TRUE(host_test::waitUntil([&] {
        const auto listing = desktop.run(QStringLiteral("wmctrl"), {QStringLiteral("-l"), QStringLiteral("-x")});
        return listing && listing->count(QStringLiteral("code.Code")) == 2 &&
               listing->contains(QStringLiteral("gedit.Gedit"));
    }));

    X11WindowLayer windows(display);
    SystemClock clock;
    // With no tool candidates given, this test covers only the path by title.
    VSCodeService service(windows, clock, {});
    const auto listed = run(service.getVSCodeWindows());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].projectName, "blog");  // mapped last, so in front
    EXPECT_EQ(listed[1].projectName, "shop");

    // Gives 0 when xdotool fails or prints no number, so the waits below simply try again.
    const auto activeWindow = [&] {
        const auto active = desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
        return active ? active->trimmed().toUInt() : 0u;
    };
    ASSERT_TRUE(run(service.focusWindow(std::nullopt, "shop")));
    // The window manager handles activation in its own time, so the result is polled and not read
    // once.
    EXPECT_TRUE(host_test::waitUntil([&] { return activeWindow() == shop.id(); }));
    ASSERT_TRUE(run(service.focusWindow(std::nullopt, "blog")));
    EXPECT_TRUE(host_test::waitUntil([&] { return activeWindow() == blog.id(); }));
}

}  // namespace
}  // namespace corvane

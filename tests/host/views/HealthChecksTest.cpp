/*
 * Checks how facts about the host and its surroundings become a status with a kind, a detail and
 * guidance. Plain values go into functions called without an object, and the CheckStatus that
 * comes back is mostly compared as a whole with an expected one, so a changed word in a message
 * fails a test. Server states run through a table in which each row pairs a state with its status;
 * the other areas are checked by direct calls. Many cases settle which input wins when several
 * apply. No state is shared, so the tests can run in any order.
 */
#include "host/views/HealthChecks.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = CheckStatus::Kind;
using Error = PhoneLinkError;

TEST(HealthChecksTest, PermissionsAndDeck) {
    // A problem text decides the result on its own: it fails although the second argument is true.
    // The fixed sentence about keyboard events is appended to it after a space.
    EXPECT_EQ(HealthChecks::accessibility("There is no X display.", true, false),
              CheckStatus::fail("There is no X display. Text injection, keyboard shortcuts, and browser control "
                                "need keyboard events."));
    // With no problem text, the second argument decides. False gives only a warning, because
    // keyboard events still work and just the desktop's answer is missing.
    const CheckStatus silent = HealthChecks::accessibility("", false, false);
    EXPECT_EQ(silent.kind, Kind::warning);
    EXPECT_EQ(silent.detail, "Not responding");
    EXPECT_EQ(silent.guidance,
              "Keyboard events are available but the desktop does not answer when asked for its focused window. "
              "Restart Corvane Host from your desktop session.");
    EXPECT_EQ(HealthChecks::accessibility("", true, false), CheckStatus::pass());
    // The last flag changes the detail, not the kind: a debug build still passes.
    EXPECT_EQ(HealthChecks::accessibility("", true, true), CheckStatus::pass("Debug build"));

    // A Wayland session names the route in use, or says what the compositor lacks.
    EXPECT_EQ(HealthChecks::accessibility("", true, false, "Wayland virtual keyboard"),
              CheckStatus::pass("Wayland virtual keyboard"));
    // The route is shown only on success. In the failing call below, the same route is dropped and
    // the reason given as third argument becomes the message.
    EXPECT_EQ(HealthChecks::automation(true, "Wayland window list"), CheckStatus::pass("Wayland window list"));
    EXPECT_EQ(HealthChecks::automation(false, "Wayland window list", "No window list."),
              CheckStatus::fail("No window list."));

    EXPECT_EQ(HealthChecks::automation(true), CheckStatus::pass());
    // Without a reason of its own, a failure falls back to this general text, which names both
    // possible causes.
    EXPECT_EQ(HealthChecks::automation(false),
              CheckStatus::fail("The window manager does not let other programs manage windows and workspaces "
                                "(EWMH), or there is no X display. Window, workspace and app switching need an EWMH "
                                "window manager."));

    // The error wins over a deck still held; one button is still "buttons".
    EXPECT_EQ(HealthChecks::configuration("The deck file is not valid YAML.", 12),
              CheckStatus::fail("The deck file is not valid YAML."));
    // No deck and a deck without buttons are different results: std::nullopt fails here, while a
    // count of 0 below passes as "0 buttons".
    EXPECT_EQ(HealthChecks::configuration(std::nullopt, std::nullopt), CheckStatus::fail("No configuration loaded"));
    EXPECT_EQ(HealthChecks::configuration(std::nullopt, 1), CheckStatus::pass("1 buttons"));
    EXPECT_EQ(HealthChecks::configuration(std::nullopt, 0), CheckStatus::pass("0 buttons"));
}

// One row of the server table. GoogleTest appends the name to the test's name, so it must be
// unique and made of letters, digits or underscores.
struct ServerCase {
    const char* name;
    // The rows fill this by position: whether the server runs, its port, then the last error, if
    // there is one.
    HealthChecks::ServerState state;
    CheckStatus expected;
};

class ServerStatusTest : public testing::TestWithParam<ServerCase> {};

TEST_P(ServerStatusTest, FollowsTheErrorAndWhetherTheServerRuns) {
    EXPECT_EQ(HealthChecks::server(GetParam().state), GetParam().expected);
}

// Two rows share this text: a server stopped without an error, and one stopped with nothing but a
// phone's failed connection.
const char* const notRunning = "Not running. Click Restart to start.";

// The kind of error decides first, the running flag after it. ConnectionFailed is passed over, so
// the flag gives "port 65535" or the stopped text. ListenerFailed counts even while the server
// runs, as the last row shows with its flag set to true. Its text then separates a recovery from a
// failure: "Automatically retrying every 60 seconds..." and "Retrying now" both give "Recovering"
// with the text as guidance, while "Network is down" gives a general failure that leaves the text
// out.
INSTANTIATE_TEST_SUITE_P(
    HealthChecks, ServerStatusTest,
    testing::Values(
        ServerCase{"running", {true, 50123, std::nullopt}, CheckStatus::pass("port 50123")},
        ServerCase{"stopped", {false, 50123, std::nullopt}, CheckStatus::fail(notRunning)},
        ServerCase{"failedToStart",
                   {false, 9000, Error{Error::FailedToStart{"Address family not supported"}}},
                   CheckStatus::fail("Could not start: Address family not supported. Click Restart to retry.")},
        ServerCase{"portInUse",
                   {false, 9000, Error{Error::PortInUse{9000}}},
                   CheckStatus::fail("Port 9000 is in use by another application. Close the conflicting app or change "
                                     "the port in ~/.corvane/buttons.yaml.")},
        ServerCase{"invalidPort",
                   {false, 80, Error{Error::InvalidPort{80}}},
                   CheckStatus::fail("Port 80 is invalid. Set a port between 1024 and 65535 in buttons.yaml.")},
        ServerCase{"connectionFailedWhileRunning",
                   {true, 65535, Error{Error::ConnectionFailed{"reset by peer"}}},
                   CheckStatus::pass("port 65535")},
        // A phone's failed connection does not make a stopped server pass.
        ServerCase{"connectionFailedWhileStopped",
                   {false, 9000, Error{Error::ConnectionFailed{"reset by peer"}}},
                   CheckStatus::fail(notRunning)},
        ServerCase{"slowRetries",
                   {false, 9000, Error{Error::ListenerFailed{"Automatically retrying every 60 seconds..."}}},
                   CheckStatus::warning("Recovering", "Automatically retrying every 60 seconds...")},
        ServerCase{"fastRetries",
                   {false, 9000, Error{Error::ListenerFailed{"Retrying now"}}},
                   CheckStatus::warning("Recovering", "Retrying now")},
        // The test is case-sensitive.
        ServerCase{"shoutedRetry",
                   {false, 9000, Error{Error::ListenerFailed{"RETRYING"}}},
                   CheckStatus::fail("Could not start. Click Restart to retry.")},
        ServerCase{"listenerFailed",
                   {true, 9000, Error{Error::ListenerFailed{"Network is down"}}},
                   CheckStatus::fail("Could not start. Click Restart to retry.")}),
    [](const testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

TEST(HealthChecksTest, DeviceDiscovery) {
    using State = HealthChecks::DiscoveryState;
    // State holds whether the host is advertised, the advertised name and an error; the second
    // argument tells whether the server runs. A missing name, as in the next call, still passes,
    // only without a detail.
    EXPECT_EQ(HealthChecks::discovery(State{true, "Studio", std::nullopt}, true), CheckStatus::pass("Studio"));
    // Advertising is looked at before the server flag: this passes although the flag is false.
    EXPECT_EQ(HealthChecks::discovery(State{true, std::nullopt, std::nullopt}, false), CheckStatus::pass());
    EXPECT_EQ(HealthChecks::discovery(State{false, std::nullopt, "name conflict"}, true),
              CheckStatus::fail("Discovery failed: name conflict"));
    // Neither advertising nor an error to report, so the guidance can only list likely causes, and
    // the result is a warning and not a failure.
    EXPECT_EQ(HealthChecks::discovery(State{false, std::nullopt, std::nullopt}, true),
              CheckStatus::warning("Not advertising",
                                   "Server is running but device discovery is not. This may be caused "
                                   "by a firewall blocking multicast DNS (UDP port 5353), or by the Avahi "
                                   "daemon not running."));
    // A stopped server explains everything, even an old error.
    EXPECT_EQ(HealthChecks::discovery(State{false, std::nullopt, "name conflict"}, false),
              CheckStatus::info("Waiting", "Discovery will start once the server is running."));
}

TEST(HealthChecksTest, Network) {
    EXPECT_EQ(HealthChecks::network({}), CheckStatus::pass("No issues"));
    const NetworkWarning blocked = NetworkWarning::firewallBlocked("firewalld", 50123);
    // The count goes into the detail and the messages into the guidance. One warning is singular;
    // two are plural, with the messages on separate lines in the order given.
    EXPECT_EQ(HealthChecks::network({blocked}), CheckStatus::warning("1 warning", blocked.message()));
    const NetworkWarning duplicate = NetworkWarning::duplicateIP("10.0.0.5", {"eth0", "tun0"});
    EXPECT_EQ(HealthChecks::network({duplicate, blocked}),
              CheckStatus::warning("2 warnings", duplicate.message() + "\n" + blocked.message()));

    EXPECT_EQ(HealthChecks::localIP("192.168.1.20"), CheckStatus::pass("192.168.1.20"));
    EXPECT_EQ(HealthChecks::localIP(std::nullopt), CheckStatus::fail("No local IP detected. Check Wi-Fi connection."));

    EXPECT_EQ(HealthChecks::connectedDevices(0),
              CheckStatus::info("0", "No devices connected. Open Corvane on your iPhone."));
    // A negative count is shown as 0 and not as "-1".
    EXPECT_EQ(HealthChecks::connectedDevices(-1).detail, "0");
    EXPECT_EQ(HealthChecks::connectedDevices(3), CheckStatus::pass("3"));
    // No phone connected is a normal state: it carries guidance but must not be marked as needing
    // action.
    EXPECT_FALSE(HealthChecks::connectedDevices(0).needsAction());
}

}  // namespace
}  // namespace corvane

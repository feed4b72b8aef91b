/*
 * Drives the health check content with simulated services and a simulated clock, and reads the
 * result from its rows. Opening starts an automation check that answers when the clock is
 * advanced, and the network diagnostics follow that answer; the other rows reflect their services
 * directly. Tests therefore set the services' state, call open(), advance the clock and then
 * compare statuses and visible buttons. Later changes to a service reach the open rows without a
 * re-check, while changed automation or firewall answers show after another run.
 */
#include "host/views/HealthCheckContent.h"
#include "host/views/HealthCheckRow.h"
#include "host/views/HealthChecks.h"
#include "tests/host/views/SimulatedHealthServices.h"
#include "tests/host/views/WindowTesting.h"

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <memory>

namespace corvane {
namespace {

using Kind = CheckStatus::Kind;
using Pane = SystemSettingsPanes::Pane;
using namespace std::chrono_literals;

class HealthCheckContentTest : public testing::Test {
protected:
    // A check still waiting on the simulated clock when the test ends runs out once the window
    // is closed, as it would on the real clock.
    ~HealthCheckContentTest() override {
        content.reset();
        finishChecks();
    }

    // Must come before row(), status(), buttons() and press(), which all use `content`. The
    // returned reference is valid until the content is reset or opened again.
    HealthCheckContent& open() {
        content = std::make_unique<HealthCheckContent>(simulated.services(), [this] { ++closes; });
        content->show();
        return *content;
    }

    HealthCheckRow& row(const char* label) {
        HealthCheckRow* found = content->row(QString::fromUtf8(label));
        // Throws because ASSERT cannot be used in a function that returns a reference. GoogleTest
        // reports the exception as a failure of the running test.
        if (!found) throw std::runtime_error(std::string("no row ") + label);
        return *found;
    }
    const CheckStatus& status(const char* label) { return row(label).status(); }

    // The buttons the row shows, in order.
    QStringList buttons(const char* label) {
        QStringList shown;
        for (auto* button : row(label).findChildren<QPushButton*>()) {
            // Hidden buttons remain children of the row, so they are filtered out here.
            // isVisibleTo() asks about visibility relative to the content, whatever the state of
            // the window on the display.
            if (button->isVisibleTo(content.get())) shown << button->objectName();
        }
        return shown;
    }
    void press(const char* label, const QString& text) {
        // Lets a button that has just appeared be laid out, as the event loop would.
        QCoreApplication::processEvents();
        for (auto* button : row(label).findChildren<QPushButton*>()) {
            // `text` is matched against the object name, not the label. The first visible match is
            // clicked and ends the function, so FAIL below is reached when there is none.
            if (button->objectName() == text && button->isVisibleTo(content.get()))
                return QTest::mouseClick(button, Qt::LeftButton);
        }
        FAIL() << "no button " << text.toStdString() << " on " << label;
    }
    // Starts another run on the content that is already open. The new answer still needs
    // finishChecks() or an advance of the clock.
    void pressRecheck() {
        auto* recheck = content->findChild<QPushButton*>(QStringLiteral("recheckButton"));
        ASSERT_TRUE(recheck);
        QTest::mouseClick(recheck, Qt::LeftButton);
    }
    void finishChecks() { simulated.clock.advance(host_test::SimulatedHealthServices::automationDelay); }

    host_test::SimulatedHealthServices simulated;
    std::unique_ptr<HealthCheckContent> content;
    int closes = 0;
};

TEST_F(HealthCheckContentTest, AllWellShowsEveryRowPassingWithoutButtons) {
    open();
    EXPECT_EQ(status("Window Manager").kind, Kind::checking);
    // This row passes before any diagnostics have run, while the automation check is still under
    // way. That is why the same expectation is repeated after finishChecks().
    EXPECT_EQ(status("Diagnostics"), CheckStatus::pass("No issues"));
    finishChecks();
    EXPECT_EQ(status("Keyboard Events"), CheckStatus::pass());
    EXPECT_EQ(status("Window Manager"), CheckStatus::pass());
    EXPECT_EQ(status("Configuration"), CheckStatus::pass("24 buttons"));
    EXPECT_EQ(status("Server"), CheckStatus::pass("port 50123"));
    EXPECT_EQ(status("Device Discovery"), CheckStatus::pass("Studio"));
    EXPECT_EQ(status("Diagnostics"), CheckStatus::pass("No issues"));
    EXPECT_EQ(status("Local IP Address"), CheckStatus::pass("192.168.1.20"));
    EXPECT_EQ(status("Connected Devices").kind, Kind::info);
    for (const char* label : {"Keyboard Events", "Window Manager", "Configuration", "Server", "Device Discovery",
                              "Diagnostics", "Local IP Address", "Connected Devices"}) {
        EXPECT_TRUE(buttons(label).isEmpty()) << label;
    }
}

TEST_F(HealthCheckContentTest, RowsNeedingActionOfferTheirButtonsAndTheButtonsAct) {
    simulated.keyEvents.setTrusted(false);
    simulated.automation.answer = false;
    open();
    finishChecks();
    EXPECT_EQ(status("Keyboard Events").kind, Kind::fail);
    EXPECT_EQ(buttons("Keyboard Events"), (QStringList{"Open Settings…", "Reset & Re-request"}));
    EXPECT_EQ(status("Window Manager").kind, Kind::fail);
    EXPECT_EQ(buttons("Window Manager"), QStringList{"Open Settings…"});

    // These two changes put a server problem into the screenshot as well; the statuses they
    // produce are checked in another test.
    simulated.server.setRunning(false);
    simulated.server.setError(PhoneLinkError{PhoneLinkError::PortInUse{50123}});
    content->resize(HealthCheckContent::width, 900);
    // Lets the layout take up the new size before the picture is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host_test::saveScreenshot(content->grab(), QStringLiteral("health-window-problems")));

    press("Keyboard Events", QStringLiteral("Open Settings…"));
    press("Window Manager", QStringLiteral("Open Settings…"));
    // The list keeps the order of the presses, so this also shows that each button opens its own
    // pane.
    EXPECT_EQ(simulated.settings.opened, (std::vector<Pane>{Pane::accessibility, Pane::automation}));

    // The reset asks again and runs the automation check again.
    simulated.automation.answer = true;
    press("Keyboard Events", QStringLiteral("Reset & Re-request"));
    EXPECT_EQ(simulated.settings.resets, 1);
    EXPECT_EQ(status("Window Manager").kind, Kind::checking);
    finishChecks();
    EXPECT_EQ(status("Window Manager"), CheckStatus::pass());
    EXPECT_TRUE(buttons("Window Manager").isEmpty());
}

// Failures are still reported when no settings page can be opened, but the buttons that would lead
// to one are left out. "Restart Server" stays, because it acts on the server and needs no settings
// page.
TEST_F(HealthCheckContentTest, ADesktopWithoutSettingsPagesShowsNoDeadButtons) {
    simulated.settings.available = false;
    simulated.keyEvents.setTrusted(false);
    simulated.automation.answer = false;
    simulated.discovery.set(false, std::nullopt, std::nullopt);
    open();
    finishChecks();
    EXPECT_EQ(status("Keyboard Events").kind, Kind::fail);
    EXPECT_EQ(status("Window Manager").kind, Kind::fail);
    EXPECT_TRUE(buttons("Keyboard Events").isEmpty());
    EXPECT_TRUE(buttons("Window Manager").isEmpty());
    EXPECT_EQ(buttons("Device Discovery"), QStringList{"Restart Server"});
}

TEST_F(HealthCheckContentTest, TheServiceRowsFollowTheServicesWhileOpen) {
    open();
    finishChecks();
    // There is no re-check and no clock advance between a change and its expectation, so each row
    // must be updated by the service's own notification.
    simulated.deck.set("The deck file is not valid YAML.", std::nullopt);
    EXPECT_EQ(status("Configuration"), CheckStatus::fail("The deck file is not valid YAML."));
    EXPECT_TRUE(buttons("Configuration").isEmpty());

    simulated.server.setConnectedClientCount(2);
    // With the default client count this row is informational; with two connected it becomes a
    // pass showing "2".
    EXPECT_EQ(status("Connected Devices"), CheckStatus::pass("2"));

    // Running, not advertising: both discovery buttons.
    simulated.discovery.set(false, std::nullopt, std::nullopt);
    EXPECT_EQ(status("Device Discovery").kind, Kind::warning);
    EXPECT_EQ(buttons("Device Discovery"), (QStringList{"Open Firewall Settings…", "Restart Server"}));
    // The same stopped advertising is a warning without an error text and a failure with one. The
    // buttons are the same in both cases.
    simulated.discovery.set(false, std::nullopt, "name conflict");
    EXPECT_EQ(status("Device Discovery"), CheckStatus::fail("Discovery failed: name conflict"));
    EXPECT_EQ(buttons("Device Discovery"), (QStringList{"Open Firewall Settings…", "Restart Server"}));
    press("Device Discovery", QStringLiteral("Open Firewall Settings…"));
    EXPECT_EQ(simulated.settings.opened, std::vector<Pane>{Pane::firewall});

    // Stopped: the server asks for a restart, discovery only waits.
    simulated.server.setRunning(false);
    EXPECT_EQ(status("Server"), CheckStatus::fail("Not running. Click Restart to start."));
    EXPECT_EQ(buttons("Server"), QStringList{"Restart"});
    EXPECT_EQ(status("Device Discovery").kind, Kind::info);
    EXPECT_TRUE(buttons("Device Discovery").isEmpty());

    // The server is still stopped, but a listener failure that announces automatic retries turns
    // the row from a failure into a warning. Restart remains on offer.
    simulated.server.setError(
        PhoneLinkError{PhoneLinkError::ListenerFailed{"Automatically retrying every 60 seconds..."}});
    EXPECT_EQ(status("Server"), CheckStatus::warning("Recovering", "Automatically retrying every 60 seconds..."));
    EXPECT_EQ(buttons("Server"), QStringList{"Restart"});
}

TEST_F(HealthCheckContentTest, NetworkProblemsAndNoAddress) {
    simulated.interfaces.setAddresses(std::vector<InterfaceAddress>{
        InterfaceAddress::ipv4("tun0", "10.8.0.2", IFF_UP | IFF_RUNNING | IFF_POINTOPOINT)});
    simulated.firewall.statusAnswer = ApplicationFirewall::Status::enabled;
    simulated.firewall.blockAllAnswer = ApplicationFirewall::BlockAllStatus::blockingAll;
    open();
    EXPECT_EQ(status("Local IP Address"), CheckStatus::fail("No local IP detected. Check Wi-Fi connection."));
    // The diagnostics come only after the automation check.
    EXPECT_EQ(simulated.firewall.questions, 0);
    finishChecks();
    EXPECT_EQ(status("Diagnostics"),
              CheckStatus::warning("1 warning", NetworkWarning::firewallBlockAll("firewalld").message()));
    EXPECT_TRUE(buttons("Diagnostics").isEmpty());

    // A re-check keeps the last diagnostics until the new ones are in.
    simulated.firewall.blockAllAnswer = ApplicationFirewall::BlockAllStatus::notBlockingAll;
    simulated.firewall.accessAnswer = ApplicationFirewall::ApplicationAccess::permitted;
    pressRecheck();
    EXPECT_EQ(status("Window Manager").kind, Kind::checking);
    // The automation row goes back to checking at once, while this one still shows the old result
    // even though the answers behind it have changed.
    EXPECT_EQ(status("Diagnostics").detail, "1 warning");
    finishChecks();
    EXPECT_EQ(status("Window Manager"), CheckStatus::pass());
    EXPECT_EQ(status("Diagnostics"), CheckStatus::pass("No issues"));
}

// Each press has its own two-second wait, and a second press neither cancels nor postpones the
// first. With presses at 0 s and 1 s, the re-checks start at 2 s and 3 s, so the count goes from 1
// to 2 to 3.
TEST_F(HealthCheckContentTest, EachRestartRechecksTwoSecondsLater) {
    simulated.server.setRunning(false);
    open();
    finishChecks();
    ASSERT_EQ(simulated.automation.checks, 1);

    press("Server", QStringLiteral("Restart"));
    simulated.clock.advance(1s);
    press("Server", QStringLiteral("Restart"));
    EXPECT_EQ(simulated.server.restarts, 2);
    // At 1 s neither wait has run out, so the count is still the one from opening the window.
    EXPECT_EQ(simulated.automation.checks, 1);
    simulated.clock.advance(1s);
    EXPECT_EQ(simulated.automation.checks, 2);
    // The count rises when a check starts, not when it answers, so the row is still waiting here.
    EXPECT_EQ(status("Window Manager").kind, Kind::checking);
    simulated.clock.advance(1s);
    EXPECT_EQ(simulated.automation.checks, 3);
    finishChecks();
    EXPECT_EQ(status("Window Manager"), CheckStatus::pass());
}

// The first run starts at 0 and is due at 1 s; the re-check starts at 0.5 s and is due at 1.5 s.
// At 1 s the row must still be checking, and the dropped run must not go on to the diagnostics,
// which the firewall's question count shows.
TEST_F(HealthCheckContentTest, ANewerCheckOrAClosedWindowDropsAnOlderRunsResults) {
    simulated.automation.answer = false;
    open();
    simulated.clock.advance(500ms);
    simulated.automation.answer = true;
    pressRecheck();
    simulated.clock.advance(500ms);  // the first run answers now, and is dropped
    EXPECT_EQ(status("Window Manager").kind, Kind::checking);
    EXPECT_EQ(simulated.firewall.questions, 0);
    simulated.clock.advance(500ms);
    EXPECT_EQ(status("Window Manager"), CheckStatus::pass());

    pressRecheck();
    content.reset();
    // Taken after the content is destroyed with a run still pending. The two seconds that follow
    // are longer than that run needs, so an unchanged count means its answer led to no
    // diagnostics.
    const int questions = simulated.firewall.questions;
    simulated.clock.advance(2s);
    EXPECT_EQ(simulated.firewall.questions, questions);
}

TEST_F(HealthCheckContentTest, DoneRunsTheCloseCallback) {
    open();
    auto* done = content->findChild<QPushButton*>(QStringLiteral("doneButton"));
    ASSERT_TRUE(done);
    QTest::mouseClick(done, Qt::LeftButton);
    // Exactly one call is expected. The content reports the click through the callback given to
    // its constructor, and here that callback just counts, so the content stays alive until the
    // fixture releases it.
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace corvane

// An outside edit of the deck file on a temporary home, through the real file watcher
// (inotify), the configuration service, the composer and the publication to recording phones.

#include "host/app/EffectiveDeckWiring.h"
#include "host/config/ChromeSectionDataLoader.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/ConfigService.h"
#include "host/config/HostConfigState.h"
#include "host/external/SecretResolver.h"
#include "host/platform/files/InotifyFileEventSource.h"
#include "host/platform/time/SystemClock.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/RecordingDeliveryTransport.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedApplicationIcons.h"
#include "tests/host/support/simulated/SimulatedDesktopOpener.h"
#include "tests/host/support/simulated/SimulatedHttpClient.h"
#include "tests/host/support/simulated/SimulatedLiveSections.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>

#include <unistd.h>
#include <cstdio>
#include <string>

namespace corvane {
namespace {

// The label lands in button b1 of page home. `secondButton` is raw YAML spliced in right after it,
// so it has to bring its own six-space indent and closing newline, as "      - id: b2\n" does;
// left empty, page home has b1 alone. The apiKey line is there so that a test can search the
// deliveries for it.
QByteArray deck(const QByteArray& label, const QByteArray& secondButton = "") {
    return "version: 1\ngrid:\n  columns: 3\nai:\n  llm:\n    provider: openai\n    model: gpt-4o-mini\n    apiKey: "
           "sk-secret-in-the-deck\n"
           "pages:\n  - id: home\n    buttons:\n      - id: b1\n        label: " +
           label + "\n" + secondButton + "  - id: work\n    buttons:\n      - id: w1\n";
}

// Saves as editors do: a temporary file renamed over the deck.
void saveAsAnEditor(const host_test::TemporaryHome& home, const QByteArray& text) {
    home.writeFile(".corvane/.buttons.yaml.swp", text);
    // Both names lie in the same directory, so the rename replaces the deck in one step and a
    // reader sees either the old text or the new one. A failed assertion leaves only this helper;
    // the calling test carries on.
    ASSERT_EQ(::rename(QFile::encodeName(home.filePath(".corvane/.buttons.yaml.swp")).constData(),
                       QFile::encodeName(home.filePath(".corvane/buttons.yaml")).constData()),
              0);
}

// The host's deck services on a temporary home, with the real file watcher.
class DeckPublicationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        home.writeFile(".corvane/buttons.yaml", deck("One"));
        // Connected before start() so that the first ready signal cannot be missed. The wiring
        // starts inside that signal, which is why an effective deck can be asserted as soon as the
        // wait below ends.
        QObject::connect(&service, &ConfigService::readyChanged, [this] { wiring.start(); });
        service.start({"corvane-host"});
        ASSERT_TRUE(host_test::waitUntil([&] { return service.isReady(); }));
        ASSERT_TRUE(state.effective());
    }

    // Needs an effective deck whose first page begins with a button and not a group. SetUp asserts
    // the deck, and each deck text used here begins with b1.
    std::string firstLabel() const { return state.effective()->pages[0].buttons[0].button()->label; }

    // Declaration order matters: members are built from top to bottom and destroyed in reverse, so
    // the state and the sources exist before the service, publication, loader and wiring that take
    // references to them, and outlive them.
    host_test::TemporaryHome home;
    SystemClock clock;
    SimulatedHttpClient http;
    SecretResolver secrets;
    SimulatedApplicationIcons icons;
    SimulatedDesktopOpener opener;
    HostConfigState state;
    ConfigService service{state,
                          {.http = http,
                           .secrets = secrets,
                           .starterEndpoint = QUrl(),
                           .clock = clock,
                           .fileEvents = [] { return std::make_unique<InotifyFileEventSource>(); },
                           .applicationIcons = icons,
                           .opener = opener,
                           .dates = LocalDates("en_US", "UTC")}};
    host_test::RecordingDeliveryTransport transport;
    ConfigPublicationCoordinator publication{state, &transport};
    SimulatedDockApps dock;
    SimulatedBrowserTabs tabs;
    SimulatedVSCodeWindows vscode;
    SimulatedSpaces spaces;
    ChromeSectionDataLoader loader{state, dock, tabs, vscode, spaces, publication};
    // No server is built in this fixture, so the port callback answers a constant 0.
    EffectiveDeckWiring wiring{{.state = state,
                                .configService = service,
                                .publication = publication,
                                .loader = loader,
                                .dock = dock,
                                .spaces = spaces,
                                .serverPort = [] { return std::int64_t{0}; }}};
};

TEST_F(DeckPublicationEndToEnd, AnOutsideEditReachesThePhonesAsTheDiffOrTheManifestsFirst) {
    const QUuid first = transport.open();
    const QUuid second = transport.open();
    // Opened as not authenticated: this phone has to receive nothing, so the delivery counts below
    // include only the other two.
    const QUuid stranger = transport.open(false);

    saveAsAnEditor(home, deck("Renamed"));
    // One diff for each of the two authenticated phones makes 2.
    ASSERT_TRUE(host_test::waitUntil([&] { return transport.deliveries().size() == 2; }));
    EXPECT_EQ(transport.typesTo(first), std::vector<std::string>{"config_diff"});
    EXPECT_EQ(transport.typesTo(second), std::vector<std::string>{"config_diff"});
    const std::vector<ServerMessage> received = transport.messagesTo(first);
    // std::get throws if the payload holds another message type; the type check above reports such
    // a mismatch first.
    const ConfigDiff& diff = std::get<ServerMessage::ConfigDiff>(received[0].payload).diff;
    ASSERT_TRUE(diff.changes);
    ASSERT_EQ(diff.changes->size(), 1u);
    // The path names the page and the button by their ids, home and b1, not by their positions.
    EXPECT_EQ(diff.changes->front().path, "/pages/home/buttons/b1/label");
    EXPECT_EQ(state.effective()->pages[0].buttons[0].button()->label, "Renamed");

    // Emptied so that the counts and indexes below start from this second edit.
    transport.clearDeliveries();
    // The label stays "Renamed", so the added button b2 is the only difference from the previous
    // deck.
    home.writeFile(".corvane/buttons.yaml", deck("Renamed", "      - id: b2\n"));
    // Three messages for each of two phones make 6.
    ASSERT_TRUE(host_test::waitUntil([&] { return transport.deliveries().size() == 6; }));
    EXPECT_EQ(transport.typesTo(first), (std::vector<std::string>{"manifest_updated", "page_content", "config_diff"}));
    // Indexes 0 to 3 hold the manifest and page content of both phones, so the first diff can be
    // no earlier than index 4. The method carries the prefix "event.", which the type names above
    // lack.
    EXPECT_EQ(transport.deliveries()[4].method(), "event.config_diff") << "every phone has its manifest first";
    EXPECT_TRUE(transport.typesTo(stranger).empty());
    for (const auto& delivery : transport.deliveries()) {
        EXPECT_EQ(delivery.text().find("sk-secret-in-the-deck"), std::string::npos) << delivery.method();
    }
}

// The deck replaced, while the host runs, by a link to a file in a folder nobody watched: the
// host follows the link, and a later save of its target reloads the deck.
TEST_F(DeckPublicationEndToEnd, ADeckSwappedForALinkIsReloadedWhenTheLinksTargetIsSaved) {
    home.writeFile("shared/deck.yaml", deck("Linked"));
    const QByteArray link = QFile::encodeName(home.filePath(".corvane/buttons.yaml.link"));
    // A relative link target is resolved from the folder holding the link, so from .corvane it
    // leads to shared/deck.yaml in the same home.
    ASSERT_EQ(::symlink("../shared/deck.yaml", link.constData()), 0);
    // rename() moves the link itself without following it, so the deck's name changes from a plain
    // file to a link in one step.
    ASSERT_EQ(::rename(link.constData(), QFile::encodeName(home.filePath(".corvane/buttons.yaml")).constData()), 0);
    ASSERT_TRUE(host_test::waitUntil([&] { return firstLabel() == "Linked"; })) << firstLabel();

    home.writeFile("shared/deck.yaml", deck("Saved"));
    ASSERT_TRUE(host_test::waitUntil([&] { return firstLabel() == "Saved"; })) << firstLabel();
    // A second save shows that the target is still watched after the reload caused by the first.
    home.writeFile("shared/deck.yaml", deck("Saved again"));
    ASSERT_TRUE(host_test::waitUntil([&] { return firstLabel() == "Saved again"; })) << firstLabel();
}

}  // namespace
}  // namespace corvane

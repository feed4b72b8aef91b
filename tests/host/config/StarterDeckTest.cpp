/*
 * Checks how StarterDeck creates the deck file when there is none: from a download if that is a
 * valid deck, otherwise from the built-in template. Each test has its own temporary home folder
 * and most run the step against a local fake HTTP server, then compare the file byte for byte and
 * look for the expected log lines. The fixture takes one change from the deck file and passes it
 * to each run of the step. Time comes from a simulated clock, so the timeout is reached without
 * waiting.
 */
#include "host/config/ConfigLoadValidator.h"
#include "host/config/DeckFile.h"
#include "host/config/StarterDeck.h"
#include "host/external/SecretResolver.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::FakeHttpServer;
using host_test::LogCapture;

// The comments and odd spacing are there on purpose: they would not survive parsing and writing
// the YAML again, so an equal file proves the received bytes were kept.
const QByteArray downloadedDeck =
    "# From the endpoint\nversion: 1   # kept as written\ngrid:\n  columns: 4\npages:\n"
    "  - id: home\n    buttons:\n      - id: hello\n        label: Hello\n";

class StarterDeckTest : public ::testing::Test {
protected:
    QByteArray deckFile() const { return home.readFile(".corvane/buttons.yaml"); }
    QByteArray templateBytes() const { return QByteArray::fromStdString(std::string(StarterDeck::templateText())); }

    // Runs the starter step against the fake server (or no endpoint) and returns its result.
    std::expected<void, FileError> ensure(const QUrl& endpoint) {
        StarterDeck starter(validator, http, endpoint);
        return host_test::run(starter.ensureConfigFile(change));
    }

    // Members are built in this order and later ones use earlier ones: the HTTP client takes the
    // clock, the validator takes the secrets and the change comes from the deck. Reordering them
    // would use objects before they exist.
    host_test::TemporaryHome home;
    SimulatedClock clock;
    QtHttpClient http{clock};
    SecretResolver secrets;
    ConfigLoadValidator validator{secrets};
    DeckFile deck;
    // The result is dereferenced unchecked, so obtaining the change must succeed for any test here
    // to be meaningful.
    DeckFile::Change change = *host_test::run(deck.change());
};

TEST_F(StarterDeckTest, AnExistingFileIsNeitherFetchedNorReplaced) {
    // An empty file and one that is not valid YAML both count as existing: presence decides, not
    // content. The server offers a valid deck, so a fetch would show up both as a connection and
    // as changed bytes.
    for (const QByteArray& existing : {QByteArray(), QByteArray("not: [valid")}) {
        home.writeFile(".corvane/buttons.yaml", existing);
        FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::text(200, downloadedDeck); });
        ASSERT_TRUE(ensure(server.url("/starter.yaml")));
        EXPECT_EQ(server.connectionCount(), 0);
        EXPECT_EQ(deckFile(), existing);
    }
}

TEST_F(StarterDeckTest, AValidDownloadIsWrittenAsReceived) {
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::text(200, downloadedDeck); });
    LogCapture log;
    ASSERT_TRUE(ensure(server.url("/starter.yaml")));
    EXPECT_EQ(deckFile(), downloadedDeck);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_TRUE(log.contains("Fetched starter config from GitHub"));
    EXPECT_TRUE(log.contains("Created config file: " + deck.documentPath()));
}

TEST_F(StarterDeckTest, AnUnusableAnswerFallsBackToTheTemplate) {
    // An unusable answer is still a success for the caller, since the template gets written. The
    // cases differ in logging: a 200 with a bad deck and a lost connection are logged, while other
    // statuses and bytes that are not UTF-8 pass without a line.
    const struct {
        const char* name;
        FakeHttpReply reply;
        QString logged;  // empty: no line about the download
    } cases[] = {
        {"200, not a deck", FakeHttpReply::text(200, "version: 1\npages: [\n"),
         "Starter fetch failed, using embedded default: Invalid YAML config: YAML"},
        {"200, invalid deck", FakeHttpReply::text(200, "version: 2\ngrid:\n  columns: 3\npages: []\n"),
         "Starter fetch failed, using embedded default: Unsupported config version 2."},
        {"404", FakeHttpReply::text(404, downloadedDeck), ""},
        {"304", FakeHttpReply::text(304, ""), ""},
        {"204", FakeHttpReply::text(204, ""), ""},
        {"200, not UTF-8", FakeHttpReply::text(200, downloadedDeck + "# caf\xe9\n"), ""},
        {"no answer", FakeHttpReply::dropped(), "Starter fetch failed, using embedded default: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left the template behind, and an existing file would end the step
        // before any request.
        QFile::remove(home.filePath(".corvane/buttons.yaml"));
        FakeHttpServer server([&](const FakeHttpRequest&) { return c.reply; });
        // A new capture for each case keeps the lines of earlier cases from satisfying the checks
        // below.
        LogCapture log;
        ASSERT_TRUE(ensure(server.url("/starter.yaml")));
        EXPECT_EQ(deckFile(), templateBytes());
        const bool loggedFetch = log.contains("Starter fetch failed") || log.contains("Fetched starter");
        // This also covers the silent cases: with an empty expected text, neither a failure line
        // nor a success line may appear.
        EXPECT_EQ(loggedFetch, !c.logged.isEmpty());
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}

TEST_F(StarterDeckTest, ADownloadThatTakesTooLongGivesWayToTheTemplate) {
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    // The step is started here rather than through ensure, which returns only once it has
    // finished, because the clock must be moved while the download is pending.
    StarterDeck starter(validator, http, server.url("/starter.yaml"));
    std::optional<std::expected<void, FileError>> result;
    host_test::keepResult(starter.ensureConfigFile(change), result);
    // Advancing the clock before the request is under way could miss the timeout, so the test
    // first waits for the server to see it.
    ASSERT_TRUE(host_test::waitUntil([&] { return server.requests().size() == 1; }));
    LogCapture log;
    clock.advance(StarterDeck::downloadTimeout);
    ASSERT_TRUE(host_test::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(deckFile(), templateBytes());
    EXPECT_TRUE(log.contains("Starter fetch failed, using embedded default: The request timed out."));
}

TEST_F(StarterDeckTest, AFileCreatedDuringTheDownloadIsKept) {
    // The handler runs after the step has found no file and before it has an answer, which puts
    // the other writer exactly in between. The answer is a valid deck, so keeping the other text
    // is not a fallback.
    FakeHttpServer server([&](const FakeHttpRequest&) {
        home.writeFile(".corvane/buttons.yaml", "# written by someone else\n");
        return FakeHttpReply::text(200, downloadedDeck);
    });
    LogCapture log;
    ASSERT_TRUE(ensure(server.url("/starter.yaml")));
    EXPECT_EQ(deckFile(), "# written by someone else\n");
    EXPECT_TRUE(log.contains("Config file created by another process, using existing"));
    // Losing to the other writer must not leave the temporary file beside the deck.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".corvane/.buttons.yaml.tmp")));
}

TEST_F(StarterDeckTest, WithoutAnEndpointTheTemplateIsWrittenAtOnce) {
    // An empty QUrl stands for having no endpoint; the template is written without a download.
    ASSERT_TRUE(ensure(QUrl()));
    EXPECT_EQ(deckFile(), templateBytes());
}

TEST_F(StarterDeckTest, TheTemplateLoadsAsTwoPagesOfThreeButtons) {
    // Decoding and validating are separate steps, and the template has to pass both to be usable
    // as a fallback.
    const auto decoded = validator.decode(StarterDeck::templateText());
    ASSERT_TRUE(decoded) << decoded.error().errorDescription();
    const Config& config = *decoded;
    ASSERT_TRUE(validator.validate(config));
    ASSERT_EQ(config.pages.size(), 2u);
    EXPECT_EQ(config.pages[0].label, "Code Review");
    EXPECT_EQ(config.pages[1].label, "Development");
    for (const ConfigPage& page : config.pages) EXPECT_EQ(page.buttons.size(), 3u);
    EXPECT_EQ(config.shownButtonCount(), 6u);
    EXPECT_EQ(config.grid.columns, 3);
    EXPECT_EQ(config.server.port, 9100);
    const InjectionConfig injection = config.resolvedInjection();
    EXPECT_EQ(injection.mode, InjectionMode::clipboard);
    EXPECT_TRUE(injection.plainText);
    EXPECT_FALSE(injection.appendNewline);
    EXPECT_EQ(injection.cooldownMs, 250);
    const ButtonConfig& review = *config.pages[0].buttons[0].button();
    EXPECT_EQ(
        review.prompt,
        "Review this code for bugs, security issues, and improvements.\nBe thorough and suggest specific fixes.\n");
    EXPECT_EQ(review.color, "#3B82F6");
    for (const ConfigPage& page : config.pages) {
        for (const ButtonConfig& button : page.allButtons()) EXPECT_TRUE(button.isValidIcon()) << button.icon;
    }
    // The tests above compare the written file with this text byte for byte, so the missing final
    // newline is part of what gets written.
    EXPECT_FALSE(StarterDeck::templateText().ends_with('\n'));
}

}  // namespace
}  // namespace corvane

#include "host/config/ConfigService.h"
#include "host/config/StarterDeck.h"
#include "host/external/SecretResolver.h"
#include "host/platform/SimulatedHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace corvane {
namespace {

using host_test::LogCapture;

class ConfigServiceTest : public ::testing::Test {
protected:
    // Starts the service's setup and waits until it reports ready.
    void setUp(ConfigService& service, QStringList arguments = {"corvane-host"}) {
        int readyReports = 0;
        QObject::connect(&service, &ConfigService::readyChanged, [&] { ++readyReports; });
        service.start(std::move(arguments));
        ASSERT_TRUE(host_test::waitUntil([&] { return service.isReady(); }));
        EXPECT_EQ(readyReports, 1);
    }

    host_test::TemporaryHome home;
    SimulatedHttpClient http;
    SecretResolver secrets;
};

TEST_F(ConfigServiceTest, AFirstRunCreatesTheFolderAndTheStarterAndLoadsIt) {
    ConfigService service({http, secrets, QUrl()});
    LogCapture log;
    setUp(service);
    ASSERT_TRUE(service.config());
    EXPECT_FALSE(service.error());
    EXPECT_EQ(service.config()->allButtons().size(), 6u);
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml").toStdString(), StarterDeck::templateText());
    EXPECT_TRUE(service.store().isBaseline(StarterDeck::templateText()));
    EXPECT_TRUE(http.requests().empty());
    const auto messages = log.messages("ConfigService");
    const QString folder = home.filePath(".corvane");
    EXPECT_TRUE(messages.front() == "Created config directory: " + folder);
    EXPECT_TRUE(log.contains("Created config file: " + folder + "/buttons.yaml"));
    EXPECT_EQ(messages.back(), "Loaded config with 6 buttons");
}

TEST_F(ConfigServiceTest, ABrokenDeckIsReportedAndNothingIsWritten) {
    home.writeFile(".corvane/buttons.yaml", "version: 1\npages: [\n");
    ConfigService service({http, secrets, QUrl("https://starter.invalid/deck.yaml")});
    LogCapture log;
    setUp(service);
    EXPECT_FALSE(service.config());
    ASSERT_TRUE(service.error());
    EXPECT_EQ(service.error()->errorCode(), "config_parse_error");
    EXPECT_TRUE(log.contains("Config setup failed: Invalid YAML config: YAML"));
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml"), "version: 1\npages: [\n");
    EXPECT_FALSE(service.store().baseline());
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(ConfigServiceTest, AnUnreadableDeckIsAnUnexpectedError) {
    home.writeFile(".corvane/buttons.yaml", "label: caf\xe9\n");
    ConfigService service({http, secrets, QUrl()});
    LogCapture log;
    setUp(service);
    ASSERT_TRUE(service.error());
    const std::string description = service.error()->errorDescription();
    EXPECT_NE(description.find("not UTF-8"), std::string::npos) << description;
    EXPECT_TRUE(log.contains("Unexpected config error: Could not read " + home.filePath(".corvane/buttons.yaml")));
}

TEST_F(ConfigServiceTest, ALaunchPathIntoAMissingFolderGetsTheDownloadedStarter) {
    const QByteArray downloaded = "version: 1\ngrid:\n  columns: 2\npages:\n  - id: a\n    buttons:\n      - id: x\n";
    http.setHandler([&](const HttpRequest& request) {
        EXPECT_EQ(request.url, QUrl("https://starter.example/deck.yaml"));
        EXPECT_EQ(request.timeout, StarterDeck::downloadTimeout);
        return SimulatedHttpClient::answer(200, downloaded);
    });
    ConfigService service({http, secrets, QUrl("https://starter.example/deck.yaml")});
    LogCapture log;
    const QString deck = home.filePath("elsewhere/mine.yaml");
    setUp(service, {"corvane-host", "--config", deck});
    ASSERT_TRUE(service.config()) << service.error()->errorDescription();
    EXPECT_EQ(home.readFile("elsewhere/mine.yaml"), downloaded);
    EXPECT_TRUE(QFileInfo(home.filePath(".corvane")).isDir());
    EXPECT_TRUE(log.contains("Using config from launch argument: " + deck));
}

}  // namespace
}  // namespace corvane

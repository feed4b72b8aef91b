// Discovery runs off the main thread: while a provider waits for its tool, the host answers its
// phones, and the discovered group reaches them once the provider has finished.

#include "tests/host/app/HostAppFixture.h"
#include "tests/host/discovery/StubTools.h"
#include "tests/host/support/TestPhone.h"

#include <QtCore/QElapsedTimer>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using discovery_test::StubAnswer;
using discovery_test::StubTools;
using host_test::TestPhone;

class DiscoveryWhilePhonesTalkTest : public host_test::HostAppFixture {
protected:
    void SetUp() override {
        home.writeFile("project/.git/HEAD", "ref: refs/heads/main\n");
        // git answers its first question only once the test lets it: until then the provider
        // hangs, as on a slow repository, up to its own time limit of 10 s.
        tools.on("git", "rev-parse --abbrev-ref HEAD", StubAnswer::printingOnceOpened("main\n"));
        tools.on("git", "branch", StubAnswer::printing("main|2 days ago|First light\n"));
        tools.on("git", "status", StubAnswer::printing(""));
        writeDeckOnAFreePort(QStringLiteral("discovery:\n  providers:\n    - type: git\n      targetPage: home\n"
                                            "      projectDir: %1\n"
                                            "pages:\n  - id: home\n    buttons:\n      - id: hello\n")
                                 .arg(home.filePath("project")));
    }

    bool homeShowsBranches() const {
        const ConfigPage& page = app->configState().configured()->pages[0];
        return std::ranges::any_of(page.buttons, [](const ButtonItem& entry) {
            return entry.group() != nullptr && entry.group()->id == "git-branch";
        });
    }

    bool gitAsked() const { return tools.calls("git").contains("rev-parse --abbrev-ref HEAD"); }

    StubTools tools;
    std::unique_ptr<CorvaneHostApp> app;
};

TEST_F(DiscoveryWhilePhonesTalkTest, PingsAreAnsweredWhileAProviderHangsAndItsGroupFollows) {
    app = makeApp();
    start(*app);
    ASSERT_TRUE(app->phoneLink().server().isRunning()) << "start-up does not wait for discovery";
    const std::unique_ptr<TestPhone> phone = pairedPhone(*app);
    ASSERT_TRUE(host_test::waitUntil([&] { return gitAsked(); }));

    for (int round = 0; round < 20; ++round) {
        QElapsedTimer answered;
        answered.start();
        EXPECT_EQ(host_test::resultOf(phone->response(phone->request("client.ping"))), (JSONObject{{"pong", true}}));
        EXPECT_LT(answered.elapsed(), 1000) << "ping " << round;
    }
    EXPECT_FALSE(homeShowsBranches()) << "the provider is still waiting for git";

    ASSERT_TRUE(tools.openGate());
    ASSERT_TRUE(host_test::waitUntil([&] { return homeShowsBranches(); }));
    EXPECT_TRUE(host_test::waitUntil([&] {
        return phone->hasNotification("event.config_diff") || phone->hasNotification("event.manifest_updated");
    })) << "the phone hears of the group";
}

}  // namespace
}  // namespace corvane

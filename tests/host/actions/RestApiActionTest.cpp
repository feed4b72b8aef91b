#include "host/actions/RestApiAction.h"
#include "host/external/RestApiService.h"
#include "host/external/SecretResolver.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::FakeHttpServer;
using host_test::run;

class RestApiActionTest : public ::testing::Test {
protected:
    ActionOutcome press(std::optional<std::string> url, std::optional<std::string> method = std::nullopt,
                        std::optional<std::string> body = std::nullopt) {
        ButtonConfig button;
        button.id = "api";
        button.action = "restApi";
        button.httpURL = std::move(url);
        button.httpMethod = std::move(method);
        button.httpBody = std::move(body);
        return run(action.executeRestApi(button));
    }
    std::string address(const char* path) const { return server.url(QString::fromUtf8(path)).toString().toStdString(); }

    FakeHttpServer server{[](const FakeHttpRequest& request) {
        return request.path() == "/fail" ? FakeHttpReply::text(500, "broken") : FakeHttpReply::text(200, "ok");
    }};
    SimulatedClock clock;
    QtHttpClient http{clock};
    RestApiService service{http};
    SecretResolver secrets;  // no store: every secret is missing
    RestApiAction action{service, secrets};
};

TEST_F(RestApiActionTest, RefusesMissingAndMalformedURLsAndUnresolvedSecretsBeforeSending) {
    EXPECT_EQ(press(std::nullopt).error(), InjectionError::missingHTTPURL("api"));
    EXPECT_EQ(press("").error(), InjectionError::missingHTTPURL("api"));
    EXPECT_EQ(press("http://a b.test/").error(), InjectionError::invalidHTTPURL("api", "http://a b.test/"));
    const ActionOutcome unresolved = press(address("/") + "?key=$secret{token}");
    ASSERT_FALSE(unresolved);
    EXPECT_EQ(unresolved.error().kind, InjectionError::Case::unresolvedSecret);
    EXPECT_NE(unresolved.error().errorDescription().find("token"), std::string::npos);
    EXPECT_EQ(press(address("/"), std::nullopt, "$secret{body}").error().kind, InjectionError::Case::unresolvedSecret);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RestApiActionTest, SendsTheUpperCasedMethodAndMapsTheServicesErrors) {
    EXPECT_TRUE(press(address("/"), "post", "{}"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().method, "POST");

    EXPECT_EQ(press(address("/fail")).error(), InjectionError::restApiHTTPError(500, "broken"));
    EXPECT_EQ(press(address("/"), "fetch").error(), InjectionError::restApiRequestFailed("Invalid HTTP method: FETCH"));
    EXPECT_EQ(press("ftp://files.test/x").error(), InjectionError::invalidHTTPURL("api", "ftp://files.test/x"));
}

}  // namespace
}  // namespace corvane

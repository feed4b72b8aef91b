/*
 * Presses REST buttons end to end: the action fills in secrets and environment values,
 * RestApiService sends the request over a real Qt HTTP client, and local fake servers answer and
 * record what reaches them. The first fixture covers refusals before sending and the mapping of
 * errors. The second follows secrets through redirects, error pages and log lines, checking both
 * the outcome of a press and the requests each server received.
 */
#include "host/actions/RestApiAction.h"
#include "host/external/RestApiService.h"
#include "host/external/SecretResolver.h"
#include "host/external/SecretsStore.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <gtest/gtest.h>
#include <QtCore/QUrlQuery>

#include <cstdlib>

namespace corvane {
namespace {

using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::FakeHttpServer;
using host_test::LogCapture;
using host_test::run;
using Headers = std::map<std::string, std::string>;

// Holds one server and the whole chain from HTTP client to action, with a resolver that knows no
// secrets. The members are declared in the order in which they need each other, since C++ builds
// them in that order.
class RestApiActionTest : public ::testing::Test {
protected:
    // Builds a button with the ID "api", which the expected errors repeat, and runs the action to
    // its end on the event loop. Arguments left out stay unset in the button, so the action's own
    // defaults apply.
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

    // The path "/fail" answers with status 500 and other paths with 200, so a test picks the
    // outcome by its address.
    FakeHttpServer server{[](const FakeHttpRequest& request) {
        return request.path() == "/fail" ? FakeHttpReply::text(500, "broken") : FakeHttpReply::text(200, "ok");
    }};
    SimulatedClock clock;
    QtHttpClient http{clock};
    RestApiService service{http, clock};
    SecretResolver secrets;  // no store: every secret is missing
    RestApiAction action{service, secrets};
};

TEST_F(RestApiActionTest, RefusesMissingAndMalformedURLsAndUnresolvedSecretsBeforeSending) {
    EXPECT_EQ(press(std::nullopt).error(), InjectionError::missingHTTPURL("api"));
    EXPECT_EQ(press("").error(), InjectionError::missingHTTPURL("api"));
    // The space in the host makes the URL malformed, and the error quotes it as it was written.
    EXPECT_EQ(press("http://a b.test/").error(), InjectionError::invalidHTTPURL("api", "http://a b.test/"));
    const ActionOutcome unresolved = press(address("/") + "?key=$secret{token}");
    ASSERT_FALSE(unresolved);
    EXPECT_EQ(unresolved.error().kind, InjectionError::Case::unresolvedSecret);
    // The message has to name the secret, so that the user knows which one to add.
    EXPECT_NE(unresolved.error().errorDescription().find("token"), std::string::npos);
    EXPECT_EQ(press(address("/"), std::nullopt, "$secret{body}").error().kind, InjectionError::Case::unresolvedSecret);
    // None of the five presses may have reached the server, including the two whose address was
    // valid and which failed only on a secret.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RestApiActionTest, SendsTheUpperCasedMethodAndMapsTheServicesErrors) {
    EXPECT_TRUE(press(address("/"), "post", "{}"));
    ASSERT_EQ(server.requests().size(), 1u);
    // The button says "post", but the server sees the upper-case form.
    EXPECT_EQ(server.requests().front().method, "POST");

    EXPECT_EQ(press(address("/fail")).error(), InjectionError::restApiHTTPError(500, "broken"));
    // The method is upper-cased before it is checked, which is why the message says FETCH.
    EXPECT_EQ(press(address("/"), "fetch").error(), InjectionError::restApiRequestFailed("Invalid HTTP method: FETCH"));
    // This URL is well formed, but its scheme is not HTTP or HTTPS; it gives the same error as a
    // malformed one.
    EXPECT_EQ(press("ftp://files.test/x").error(), InjectionError::invalidHTTPURL("api", "ftp://files.test/x"));
}

// Buttons whose requests carry a keyring secret and an environment value, against a server
// that redirects them and one at another origin that must never see them.
class RestApiSecretsTest : public ::testing::Test {
protected:
    // The slash, plus sign and space give this value different plain, percent-encoded and
    // JSON-escaped forms, so a search for the plain form alone would miss some of them.
    static constexpr const char* token = "tok-5e7a/9+c d";
    static constexpr const char* envKey = "env-k3y-0031";

    // Stores the secret in the simulated keyring and sets the environment variable before a button
    // is pressed. The body runs after the members are built, so the store declared further down
    // can be used here. The environment belongs to the whole process, so the destructor removes
    // the variable again for later tests.
    RestApiSecretsTest() {
        EXPECT_TRUE(store.saveSecret("token", token));
        ::setenv("CORVANE_TEST_REST_KEY", envKey, 1);
    }
    ~RestApiSecretsTest() override { ::unsetenv("CORVANE_TEST_REST_KEY"); }

    // Unlike the press of the other fixture, this one takes headers and sends GET unless told
    // otherwise. The placeholders are passed on unresolved; filling them in is left to the action.
    ActionOutcome press(const std::string& url, std::string method = "GET", std::optional<Headers> headers = {},
                        std::optional<std::string> body = {}) {
        ButtonConfig button;
        button.id = "api";
        button.action = "restApi";
        button.httpURL = url;
        button.httpMethod = std::move(method);
        button.httpHeaders = std::move(headers);
        button.httpBody = std::move(body);
        return run(action.executeRestApi(button));
    }

    // Redirects every request to `target`, the query of the request going along.
    void redirectTo(int status, const QString& target) {
        origin.setHandler([status, target](const FakeHttpRequest& request) {
            // Landing on this path ends the redirect and echoes the body, so a test can tell that
            // a redirect was followed.
            if (request.path() == "/landed") return FakeHttpReply::text(200, "landed: " + request.body);
            FakeHttpReply reply = FakeHttpReply::text(status, "");
            const QString query = QUrl(QString::fromUtf8(request.target)).query(QUrl::FullyEncoded);
            // Copying the query means that a secret sent in it also appears in the Location
            // header, and so in the address that an error message might quote.
            reply.headers.emplace_back("Location", (target + "?" + query).toUtf8());
            return reply;
        });
    }

    // Whether `text` shows a secret in any form the tests send it in.
    static bool showsASecret(const std::string& text) {
        // The last entry, the first eight characters of the token, also catches a token that was
        // cut short or changed further on, as in its percent-encoded form.
        for (const std::string& value :
             {std::string(token), std::string(envKey), QUrl::toPercentEncoding(QString::fromUtf8(token)).toStdString(),
              std::string("tok-5e7a")}) {
            if (text.find(value) != std::string::npos) return true;
        }
        return false;
    }

    static void expectNoSecretLogged(const LogCapture& log) {
        for (const auto& line : log.lines())
            EXPECT_FALSE(showsASecret(line.message.toStdString())) << line.message.toStdString();
    }

    FakeHttpServer origin;
    // Listens on another loopback address, so both its host and its port differ from those of the
    // origin.
    FakeHttpServer otherHost{[](const FakeHttpRequest&) { return FakeHttpReply::text(200, "elsewhere"); },
                             QHostAddress(QStringLiteral("127.0.0.2"))};
    // Servers running at the same time on one address need different ports. This one differs from
    // the origin in the port, which is enough to make it another origin.
    FakeHttpServer otherPort{[](const FakeHttpRequest&) { return FakeHttpReply::text(200, "elsewhere"); }};
    SimulatedSecretStore keyring;
    SecretsStore store{keyring};
    SecretResolver secrets{store};
    SimulatedClock clock;
    QtHttpClient http{clock};
    RestApiService service{http, clock};
    RestApiAction action{service, secrets};
};

// Sends each case to both foreign servers, ten presses in all. Each has to fail with an error that
// names the refused target but shows neither the secret nor the rest of the address, and the
// target must not even see a connection.
TEST_F(RestApiSecretsTest, ARequestCarryingASecretIsNotRedirectedToAnotherOrigin) {
    struct Case {
        const char* name;
        std::string path;
        std::string method;
        std::optional<Headers> headers;
        std::optional<std::string> body;
        int status;
    };
    // The cases cover header, query and body, with values from the keyring and from the
    // environment. The two with a body use 307, which keeps method and body, so following it would
    // send the secret on.
    const std::vector<Case> cases = {
        {"keyring secret in a header", "/hook", "GET", Headers{{"Authorization", "Bearer $secret{token}"}}, {}, 302},
        {"environment value in the query", "/hook?key=$env{CORVANE_TEST_REST_KEY}", "GET", {}, {}, 301},
        {"keyring secret in the query", "/hook?key=$secret{token}&x=1", "DELETE", {}, {}, 308},
        {"keyring secret in the body of a POST", "/hook", "POST", {}, R"({"key":"$secret{token}"})", 307},
        {"environment value in the body of a PUT", "/hook", "PUT", {}, "key=$env{CORVANE_TEST_REST_KEY}", 307},
    };
    for (const Case& c : cases) {
        for (const FakeHttpServer* elsewhere : {&otherHost, &otherPort}) {
            SCOPED_TRACE(std::string(c.name) + " to " + elsewhere->baseAddress().toStdString());
            redirectTo(c.status, elsewhere->url("/landed").toString());
            // A new capture for each pass, made before the press so that the lines logged during
            // it are included.
            LogCapture log;
            const ActionOutcome outcome =
                press(origin.baseAddress().toStdString() + c.path, c.method, c.headers, c.body);
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().kind, InjectionError::Case::restApiRequestFailed);
            const std::string text = outcome.error().errorDescription();
            // The message gives only the base address of the target. The full Location would also
            // carry the query, which in two of the cases holds a secret.
            EXPECT_NE(text.find("Redirect to " + elsewhere->baseAddress().toStdString() + " not followed"),
                      std::string::npos)
                << text;
            // Neither the target's path nor a page from it may show up in the message.
            EXPECT_EQ(text.find("landed"), std::string::npos) << text;
            EXPECT_FALSE(showsASecret(text)) << text;
            expectNoSecretLogged(log);
            EXPECT_TRUE(elsewhere->requests().empty());
        }
    }
    // This asks for more than the empty request lists above: a connection opened and then dropped
    // would also count.
    EXPECT_EQ(otherHost.connectionCount() + otherPort.connectionCount(), 0);
}

TEST_F(RestApiSecretsTest, ARedirectWithinTheOriginIsFollowedWithTheSecrets) {
    // 307 asks for the request to be repeated unchanged, so POST, header, query and body should
    // all arrive at "/landed".
    redirectTo(307, origin.url("/landed").toString());
    const Headers headers{{"Authorization", "Bearer $secret{token}"}};
    ASSERT_TRUE(press(origin.baseAddress().toStdString() + "/hook?key=$env{CORVANE_TEST_REST_KEY}", "POST", headers,
                      "$secret{token}"));
    // One request for "/hook" and one for "/landed".
    ASSERT_EQ(origin.requests().size(), 2u);
    const FakeHttpRequest& landed = origin.requests().back();
    EXPECT_EQ(landed.path(), "/landed");
    EXPECT_EQ(landed.method, "POST");
    EXPECT_EQ(landed.header("authorization"), QByteArray("Bearer ") + token);
    EXPECT_EQ(landed.query("key"), QString::fromLatin1(envKey));
    EXPECT_EQ(landed.body, token);

    // Written with the host's name, the same origin is still reached by a relative redirect.
    origin.clearRequests();
    origin.setHandler([](const FakeHttpRequest& request) {
        if (request.path() == "/landed") return FakeHttpReply::text(200, "");
        // 303 asks for the new address to be fetched with GET, so the method changes and the body
        // is dropped, while the Authorization header stays because the origin is the same.
        FakeHttpReply reply = FakeHttpReply::text(303, "");
        reply.headers.emplace_back("Location", "/landed");
        return reply;
    });
    ASSERT_TRUE(press(origin.baseAddress().toStdString() + "/hook", "POST", headers, "$secret{token}"));
    ASSERT_EQ(origin.requests().size(), 2u);
    EXPECT_EQ(origin.requests().back().method, "GET");
    EXPECT_EQ(origin.requests().back().body, "");
    EXPECT_EQ(origin.requests().back().header("authorization"), QByteArray("Bearer ") + token);
}

// Without placeholders in the request, a redirect may leave the origin, but only for an http or
// https address, and the Authorization header is left behind even though it was typed into the
// button. Other headers and the query go along.
TEST_F(RestApiSecretsTest, ARequestWithoutSecretsIsRedirectedToOtherWebAddressesOnly) {
    redirectTo(302, otherHost.url("/landed").toString());
    ASSERT_TRUE(press(origin.baseAddress().toStdString() + "/hook?plain=1", "GET",
                      Headers{{"Authorization", "Basic written-in-the-deck"}, {"X-Trace", "7"}}));
    ASSERT_EQ(otherHost.requests().size(), 1u);
    EXPECT_EQ(otherHost.requests()[0].query("plain"), QStringLiteral("1"));
    EXPECT_EQ(otherHost.requests()[0].header("x-trace"), "7");
    // The credentials stay with the address they were written for.
    EXPECT_EQ(otherHost.requests()[0].header("authorization"), "");

    for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/file", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(target);
        // Replaces the handler, so each pass redirects to its own target. The outcome has to be an
        // error from the service and not the content of a local file.
        redirectTo(302, QString::fromLatin1(target));
        const ActionOutcome outcome = press(origin.baseAddress().toStdString() + "/hook");
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind, InjectionError::Case::restApiRequestFailed);
        EXPECT_NE(outcome.error().errorDescription().find("only http and https addresses are followed"),
                  std::string::npos)
            << outcome.error().errorDescription();
    }

    // A redirect in a loop ends at the bound.
    origin.setHandler([this](const FakeHttpRequest&) {
        FakeHttpReply reply = FakeHttpReply::text(302, "");
        reply.headers.emplace_back("Location", origin.url("/again").toEncoded());
        return reply;
    });
    // Drops the requests of the earlier presses, so that the count below holds only those of the
    // loop.
    origin.clearRequests();
    const ActionOutcome looping = press(origin.baseAddress().toStdString() + "/hook");
    ASSERT_FALSE(looping);
    EXPECT_EQ(looping.error().kind, InjectionError::Case::restApiRequestFailed);
    // The first request is not a redirect, hence the one added to the bound.
    EXPECT_EQ(origin.requests().size(), static_cast<std::size_t>(RestApiService::maxRedirects) + 1);
}

// Sends both secrets in the headers and body, and the token in the query too, to a server that
// puts them all into its error page. The error and the log must not show them, while the
// placeholder has to stand where a value was.
TEST_F(RestApiSecretsTest, AnErrorPageEchoingTheRequestShowsNoSecret) {
    // As debugging pages do: the request's headers, query and body, plain, escaped and encoded.
    origin.setHandler([](const FakeHttpRequest& request) {
        QByteArray page = "<html><pre>";
        for (const auto& [name, value] : request.headers)
            page += "'" + name + "': '" + QString::fromUtf8(value).toHtmlEscaped().toUtf8() + "', ";
        page += "query: " + request.target + " decoded: " + request.query("key").toUtf8();
        // JSON may write a slash as "\/", so the token appears here in a form that a search for
        // its plain text would not find.
        page += " body: " + request.body + " json: \"" + request.header("authorization").replace("/", "\\/") + "\"";
        page += " b64: " + request.header("x-key").toBase64() + "</pre></html>";
        return FakeHttpReply::text(500, page, "text/html");
    });
    LogCapture log;
    const ActionOutcome outcome =
        press(origin.baseAddress().toStdString() + "/hook?key=$secret{token}", "POST",
              Headers{{"Authorization", "Bearer $secret{token}"}, {"X-Key", "$env{CORVANE_TEST_REST_KEY}"}},
              "$secret{token}&$env{CORVANE_TEST_REST_KEY}");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, InjectionError::Case::restApiHTTPError);
    EXPECT_EQ(outcome.error().errorCode(), "rest_api_http_error");
    const std::string text = outcome.error().errorDescription();
    EXPECT_FALSE(showsASecret(text)) << text;
    // The placeholder as written in the button shows that the page's text was kept and the value
    // replaced, not that the whole detail was left out.
    EXPECT_NE(text.find("$secret{token}"), std::string::npos) << text;
    EXPECT_FALSE(showsASecret(outcome.error().shortMessage()));
    expectNoSecretLogged(log);

    // The whole page is cleaned before the detail is cut to its 200 characters, so no part of a
    // secret is left at the cut.
    origin.setHandler([](const FakeHttpRequest& request) {
        // 190 dots and the 14 characters of the token make 204, so a cut at 200 made first would
        // leave ten characters of the token, too few to match the whole value.
        return FakeHttpReply::text(500, QByteArray(190, '.') + request.header("authorization"));
    });
    const ActionOutcome cut =
        press(origin.baseAddress().toStdString() + "/hook", "GET", Headers{{"Authorization", "$secret{token}"}});
    ASSERT_FALSE(cut);
    // The search includes the hyphen, because "tok" alone would also match the placeholder's own
    // name, "token".
    EXPECT_EQ(cut.error().errorDescription().find("tok-"), std::string::npos) << cut.error().errorDescription();
}

}  // namespace
}  // namespace corvane

/*
 * Drives AppleProvider's discover and fetchMore against a local fake HTTP server and judges them
 * by three things: the page returned, the requests the server recorded and the lines logged under
 * "AppleProvider". Tokens are mostly given as $secret{...} references, which the resolver looks up
 * in a simulated keyring filled when the fixture is built. The server's default handler answers
 * the playlists and albums collections; a test that needs other replies swaps the handler before
 * it calls the provider. Failures are expected as an empty page plus a log line, so tests about
 * failures check both.
 */
#include "host/discovery/AppleProvider.h"

#include "host/external/SecretResolver.h"
#include "host/external/SecretsStore.h"
#include "tests/host/discovery/DiscoveryTestSupport.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/ThreadedFakeHttpServer.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <gtest/gtest.h>

#include <map>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using discovery_test::itemNames;
using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::LogCapture;
using host_test::ThreadedFakeHttpServer;
using host_test::waitUntil;
using Strings = std::vector<std::string>;
using Metadata = std::map<std::string, std::string>;

// The user's secrets, kept in memory.
struct Secrets {
    // The order of these members matters: the store is built on the keyring and the resolver on
    // the store, and members are initialised in the order they are declared.
    SimulatedSecretStore keyring;
    SecretsStore store{keyring};
    SecretResolver resolver{store};

    // "blank" holds a value that is present but trims to nothing, and "store" holds a value that
    // must be trimmed and lower-cased to become "de". The items are filed under the store's own
    // service name, since that is where the store looks them up.
    Secrets() {
        for (const auto& [name, value] : std::map<std::string, std::string>{
                 {"dev", "dev-token"}, {"user", "user-token"}, {"blank", " \n\t"}, {"store", "  DE \n"}}) {
            keyring.setItem(store.service(), name, value);
        }
    }

    // The expected log line for a secret that isn't in the keyring. It takes its ending from the
    // error's own describe(), so rewording that text does not break these tests, while the prefix
    // and the secret's name stay checked.
    QString missing(const std::string& name) const {
        const SecretResolutionError error{SecretResolutionError::Kind::missingSecret, name, store.service()};
        return QString::fromStdString("Apple provider failed to resolve tokens: " + error.describe());
    }
};

const QByteArray playlistsPage = R"({"data":[
    {"id":"p.1","type":"library-playlists","href":"/v1/me/library/playlists/p.1","attributes":{"name":"Focus","curatorName":"Apple Music"}},
    {"id":"p.2","type":"library-playlists","attributes":{"name":"Road Trip"}},
    {"id":"p.3","type":"library-playlists","attributes":{"name":""}},
    {"id":"p.4","type":"library-playlists"}],
  "next":"/v1/me/library/playlists?offset=20","meta":{"total":40}})";
// There is no "next", so albums should get no cursor. The artist of l.2 is an empty string and not
// absent, a difference that the item's description keeps.
const QByteArray albumsPage = R"({"data":[
    {"id":"l.1","type":"library-albums","attributes":{"name":"Blue","artistName":"Joni"}},
    {"id":"l.2","type":"library-albums","attributes":{"name":"Untitled","artistName":""}}]})";

class AppleProviderTest : public ::testing::Test {
protected:
    // Declared first, so it captures from before the other members are built until after they are
    // gone.
    LogCapture log;
    Secrets secrets;
    // The handler compares the path without its query, so it gives the same page whatever limit or
    // offset is asked for.
    ThreadedFakeHttpServer server{[](const FakeHttpRequest& request) {
        if (request.path() == "/v1/me/library/playlists") return FakeHttpReply::json(200, playlistsPage);
        if (request.path() == "/v1/me/library/albums") return FakeHttpReply::json(200, albumsPage);
        return FakeHttpReply::json(404, R"({"errors":[]})");
    }};
    // Must stay below secrets and server: its initialiser calls settings(), which reads the
    // address of a server that has to exist by then.
    AppleProvider provider{secrets.resolver, settings()};

    // Points the provider at the fake server. Just the address and the wait limit are changed; the
    // request timeout keeps its default unless a test sets it.
    AppleMusicSettings settings(std::chrono::milliseconds waitLimit = 10s) {
        AppleMusicSettings settings;
        settings.baseAddress = QUrl(server.baseAddress());
        settings.waitLimit = waitLimit;
        return settings;
    }

    // A complete configuration by default. Passing nullopt leaves a field unset, which is a
    // different case from an empty string or from a reference to a blank secret. Without a
    // storefront the provider falls back to "us".
    static ProviderConfig entry(std::optional<std::string> developer = "$secret{dev}",
                                std::optional<std::string> user = "$secret{user}",
                                std::optional<std::string> storefront = std::nullopt) {
        ProviderConfig config;
        config.type = "apple";
        config.appleDeveloperToken = std::move(developer);
        config.appleMusicUserToken = std::move(user);
        config.appleStorefront = std::move(storefront);
        return config;
    }

    // Path and query of the recorded requests, in the order the server recorded them, so that a
    // comparison checks order and count as well as content.
    Strings targets() const {
        Strings targets;
        for (const FakeHttpRequest& request : server.requests()) targets.push_back(request.target.toStdString());
        return targets;
    }
};

TEST_F(AppleProviderTest, DescribesItselfAsTheAppleMusicProvider) {
    EXPECT_EQ(provider.providerType(), "apple");
    EXPECT_EQ(provider.displayName(), "Apple Music");
    EXPECT_EQ(provider.defaultIcon(), "music.note");
    EXPECT_EQ(provider.defaultColor(), "#FA2D48");
    EXPECT_EQ(provider.defaultSortOrder(), std::nullopt);
    EXPECT_EQ(provider.defaultGroupOrder(), (Strings{"playlists", "albums"}));
    const auto defaults = provider.groupDefaults();
    // The size is asserted first, and at() throws on a key that isn't there, so a renamed group
    // fails the test and is not quietly added as operator[] would do.
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults.at("playlists").icon, "music.note.list");
    EXPECT_EQ(defaults.at("albums").label, "Albums");
    EXPECT_EQ(defaults.at("albums").color, "#C93AE8");
    EXPECT_EQ(defaults.at("albums").icon, "square.stack.fill");
    EXPECT_EQ(defaults.at("albums").promptTemplate, "{{name}}");
    EXPECT_EQ(AppleMusicSettings{}.baseAddress, QUrl("https://api.music.apple.com"));
    EXPECT_EQ(AppleMusicSettings{}.waitLimit, 25s);
}

TEST_F(AppleProviderTest, CredentialProblemsSendNothing) {
    struct Case {
        ProviderConfig config;
        QString line;
    };
    // The cases follow a credential through its stages: unset or empty, then a reference that
    // cannot be resolved, then a value that is blank once trimmed. An unresolvable storefront
    // stops the provider too, although a blank one merely gives the default.
    for (const Case& problem : {
             Case{entry(std::nullopt), "Apple provider missing appleDeveloperToken"},
             Case{entry(""), "Apple provider missing appleDeveloperToken"},
             Case{entry("$secret{dev}", std::nullopt), "Apple provider missing appleMusicUserToken"},
             Case{entry("$secret{dev}", "$secret{missing}"), secrets.missing("missing")},
             Case{entry("$secret{dev}", "$secret{user}", "$secret{gone}"), secrets.missing("gone")},
             Case{entry("$secret{blank}"), "Apple provider resolved empty developer token"},
             Case{entry("$secret{dev}", "$secret{blank}"), "Apple provider resolved empty user token"},
         }) {
        // Cleared for each case, so the two equal lines expected below are one from discover and
        // one from fetchMore. The exact comparison also shows that no "Discovered" summary follows
        // a credential problem.
        log.clear();
        EXPECT_TRUE(provider.discover(problem.config).items.empty()) << problem.line.toStdString();
        EXPECT_TRUE(provider.fetchMore(problem.config, "albums", "/v1/me/library/albums?offset=20", 20).items.empty());
        EXPECT_EQ(log.messages("AppleProvider"), (std::vector<QString>{problem.line, problem.line}));
    }
    // Checked after the loop, so it covers all fourteen calls: seven cases, two calls each.
    EXPECT_TRUE(targets().empty());
}

TEST_F(AppleProviderTest, DiscoveryAsksForTheFirstPageOfEachCollection) {
    const DiscoveryPage page = provider.discover(entry());

    EXPECT_EQ(targets(), (Strings{"/v1/me/library/playlists?limit=20", "/v1/me/library/albums?limit=20"}));
    for (const FakeHttpRequest& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("accept"), "application/json");
        EXPECT_EQ(request.header("authorization"), "Bearer dev-token");
        EXPECT_EQ(request.header("music-user-token"), "user-token");
    }

    // Items come in group order, playlists before albums, and a name is the kind followed by the
    // resource's id: p.1 becomes "playlist-p.1".
    EXPECT_EQ(itemNames(page.items), (Strings{"playlist-p.1", "playlist-p.2", "album-l.1", "album-l.2"}))
        << "resources without a name are skipped";
    // The cursor is the "next" link as the server sent it; the limit is added later, when the
    // cursor is used.
    EXPECT_EQ(page.cursors, (std::map<std::string, std::string>{{"playlists", "/v1/me/library/playlists?offset=20"}}));
    // The playlists reply does carry a total of 40, which the provider does not pass on.
    EXPECT_TRUE(page.totalCounts.empty());
    EXPECT_TRUE(log.contains("Discovered 4 Apple Music items"));

    const DiscoveredItem& focus = page.items[0];
    EXPECT_EQ(focus.groupKey, "playlists");
    EXPECT_EQ(focus.displayLabel, "Focus");
    EXPECT_EQ(focus.description, "Apple Music");
    EXPECT_EQ(focus.promptOverride, "Open Apple Music playlist \"Focus\".");
    EXPECT_EQ(focus.icon, "music.note.list");
    // The map is compared whole, so an extra key fails as well. "provider" and "storefront" are
    // added by the provider; the other values come from the resource.
    EXPECT_EQ(focus.metadata, (Metadata{{"id", "p.1"},
                                        {"type", "library-playlists"},
                                        {"provider", "apple"},
                                        {"storefront", "us"},
                                        {"href", "/v1/me/library/playlists/p.1"},
                                        {"curatorName", "Apple Music"}}));
    EXPECT_EQ(focus.action, std::nullopt);
    // An absent curatorName gives no description at all, unlike the empty artistName of l.2 below,
    // which gives an empty one.
    EXPECT_EQ(page.items[1].description, std::nullopt);
    EXPECT_EQ(page.items[1].metadata->count("href"), 0u);

    const DiscoveredItem& blue = page.items[2];
    EXPECT_EQ(blue.groupKey, "albums");
    EXPECT_EQ(blue.description, "Joni");
    EXPECT_EQ(blue.promptOverride, "Open Apple Music album \"Blue\" by Joni.");
    EXPECT_EQ(blue.icon, "square.stack.fill");
    EXPECT_EQ(blue.metadata->at("artistName"), "Joni");
    // With an empty artist the prompt drops its "by ..." part, yet the empty value is still kept
    // in the description and the metadata.
    const DiscoveredItem& untitled = page.items[3];
    EXPECT_EQ(untitled.promptOverride, "Open Apple Music album \"Untitled\".");
    EXPECT_EQ(untitled.description, "");
    EXPECT_EQ(untitled.metadata->at("artistName"), "");
}

// The stored "  DE \n" is trimmed and lower-cased to "de". A storefront that is blank after
// trimming counts as not given, so it yields "us" where a blank token would end the discovery.
TEST_F(AppleProviderTest, TheStorefrontIsLowerCaseAndUsByDefault) {
    EXPECT_EQ(
        provider.discover(entry("$secret{dev}", "$secret{user}", "$secret{store}")).items[0].metadata->at("storefront"),
        "de");
    EXPECT_EQ(
        provider.discover(entry("$secret{dev}", "$secret{user}", "$secret{blank}")).items[0].metadata->at("storefront"),
        "us");
    // This token is written out literally, without a $secret reference, and is still trimmed. A
    // line break left in it could not be part of a valid header value.
    EXPECT_EQ(provider.discover(entry(" dev-token\n")).items.size(), 4u) << "tokens are trimmed";
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer dev-token");
}

TEST_F(AppleProviderTest, PatternsFilterByLabel) {
    ProviderConfig config = entry();
    // "Road*" matches the label "Road Trip" and drops p.2. "playlist-p.1" is an item's name and
    // not its label "Focus", so it matches nothing and p.1 stays.
    config.exclude = std::vector<std::string>{"Road*", "playlist-p.1"};
    EXPECT_EQ(itemNames(provider.discover(config).items), (Strings{"playlist-p.1", "album-l.1", "album-l.2"}));
}

TEST_F(AppleProviderTest, FurtherPagesFollowTheContinuationLinks) {
    // Offset 40 stands for the last page, with no "next"; any other offset leads on to it. The
    // collection is ignored, so the albums calls below get a playlist back, and just their
    // requests are checked.
    server.setHandler([](const FakeHttpRequest& request) {
        if (request.query("offset") == "40") return FakeHttpReply::json(200, R"({"data":[]})");
        return FakeHttpReply::json(200,
                                   R"({"data":[{"id":"p.9","type":"library-playlists","attributes":{"name":"Late"}}],
                                            "next":"/v1/me/library/playlists?offset=40"})");
    });
    const QString base = server.baseAddress();

    const DiscoveryPage next = provider.fetchMore(entry(), "playlists", "/v1/me/library/playlists?offset=20", 20);
    EXPECT_EQ(itemNames(next.items), Strings{"playlist-p.9"});
    EXPECT_EQ(next.cursors, (std::map<std::string, std::string>{{"playlists", "/v1/me/library/playlists?offset=40"}}));
    EXPECT_TRUE(next.totalCounts.empty());

    EXPECT_TRUE(provider.fetchMore(entry(), "playlists", "/v1/me/library/playlists?offset=40", 20).cursors.empty());
    // These three vary the form of the cursor and the limit. A path without its leading slash and
    // a full address on the same origin both end up at the same path. Limits of 0 and -3 are
    // raised to 1. A cursor that already has limit=5 keeps it, and the 20 passed in is not added.
    provider.fetchMore(entry(), "albums", "v1/me/library/albums?offset=5", 0);
    provider.fetchMore(entry(), "albums", (base + "/v1/me/library/albums?offset=7").toStdString(), -3);
    provider.fetchMore(entry(), "albums", "/v1/me/library/albums?offset=9&limit=5", 20);

    EXPECT_EQ(targets(),
              (Strings{"/v1/me/library/playlists?offset=20&limit=20", "/v1/me/library/playlists?offset=40&limit=20",
                       "/v1/me/library/albums?offset=5&limit=1", "/v1/me/library/albums?offset=7&limit=1",
                       "/v1/me/library/albums?offset=9&limit=5"}));
}

TEST_F(AppleProviderTest, OnlyTheTwoCollectionsPage) {
    // The entry lacks its developer token as well, so two problems compete and the single expected
    // line shows which one is found first.
    EXPECT_TRUE(provider.fetchMore(entry(std::nullopt), "songs", "/v1/me/library/songs", 20).items.empty());
    EXPECT_EQ(log.messages("AppleProvider"),
              std::vector<QString>{"Unsupported Apple provider group for fetchMore: songs"})
        << "the group is checked before the credentials";
    EXPECT_TRUE(targets().empty());
}

TEST_F(AppleProviderTest, ACursorForAnotherOriginIsRefusedUnsent) {
    ThreadedFakeHttpServer elsewhere([](const FakeHttpRequest&) { return FakeHttpReply::json(200, R"({"data":[]})"); });
    const std::string port = std::to_string(server.port());
    // Each cursor misses the configured origin in its own way: another port, another scheme,
    // another host name, and an address with no host. "localhost" is refused although it usually
    // means the same machine, because the names are compared and not what they resolve to. The
    // check matters because a request carries both tokens in its headers.
    for (const std::string& cursor :
         {elsewhere.baseAddress().toStdString() + "/v1/me/library/albums?offset=20",
          "https://127.0.0.1:" + port + "/v1/me/library/albums", "http://localhost:" + port + "/v1/me/library/albums",
          std::string("mailto:someone@example.test")}) {
        log.clear();
        EXPECT_TRUE(provider.fetchMore(entry(), "albums", cursor, 20).items.empty()) << cursor;
        EXPECT_EQ(log.messages("AppleProvider"), std::vector<QString>{"Apple provider invalid pagination cursor"})
            << cursor;
    }
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_TRUE(targets().empty());

    // By the usual rules for relative addresses, two leading slashes introduce a host name. Here
    // the cursor must be taken as a path, so the request reaches the fake server with
    // "elsewhere.example" inside its target.
    provider.fetchMore(entry(), "albums", "//elsewhere.example/v1", 20);
    ASSERT_EQ(targets().size(), 1u) << "a path stays on the configured host";
    EXPECT_TRUE(targets()[0].ends_with("elsewhere.example/v1?limit=20")) << targets()[0];
}

TEST_F(AppleProviderTest, ARefusedCollectionLeavesTheOther) {
    // Playlists succeed and albums are refused, so the items and the cursor of the first must
    // survive the failure of the second.
    server.setHandler([](const FakeHttpRequest& request) {
        if (request.path() == "/v1/me/library/playlists") return FakeHttpReply::json(200, playlistsPage);
        return FakeHttpReply::json(401, R"({"errors":[{"status":"401","title":"Unauthorized"}]})");
    });

    const DiscoveryPage page = provider.discover(entry());

    EXPECT_EQ(itemNames(page.items), (Strings{"playlist-p.1", "playlist-p.2"}));
    EXPECT_EQ(page.cursors.count("albums"), 0u);
    EXPECT_EQ(page.cursors.count("playlists"), 1u);
    EXPECT_TRUE(
        log.contains(R"(Apple provider API failed (401): {"errors":[{"status":"401","title":"Unauthorized"}]})"));
}

TEST_F(AppleProviderTest, UndecodableRepliesGiveEmptyCollections) {
    // Two ways to be undecodable: valid JSON without the required "data", and a body that isn't
    // JSON. The first has a "next" link, which must not become a cursor when the rest of the reply
    // is rejected.
    server.setHandler([](const FakeHttpRequest& request) {
        if (request.path() == "/v1/me/library/playlists") return FakeHttpReply::json(200, R"({"next":"/x"})");
        return FakeHttpReply::text(200, "<html>not json</html>", "text/html");
    });

    const DiscoveryPage page = provider.discover(entry());

    EXPECT_TRUE(page.items.empty());
    EXPECT_TRUE(page.cursors.empty());
    const auto lines = log.messages("AppleProvider");
    // One failure line for each collection, then the summary line. Asserted, since the lines are
    // indexed below.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].startsWith("Apple provider failed to decode API response: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("data")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Apple provider failed to decode API response: ")) << lines[1].toStdString();
}

TEST_F(AppleProviderTest, RedirectsAreAnswersAndNotFollowed) {
    ThreadedFakeHttpServer elsewhere([](const FakeHttpRequest&) { return FakeHttpReply::json(200, R"({"data":[]})"); });
    // The redirect points at a second server that would answer with a valid empty page, so
    // following it would show in that server's requests. The provider must treat the 302 as a
    // failed reply and keep the tokens in its headers from going to another origin.
    server.setHandler([&elsewhere](const FakeHttpRequest&) {
        FakeHttpReply reply = FakeHttpReply::text(302, "");
        reply.headers.emplace_back("Location", (elsewhere.baseAddress() + "/steal").toUtf8());
        return reply;
    });

    EXPECT_TRUE(provider.discover(entry()).items.empty());
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_TRUE(log.contains("Apple provider API failed (302): "));
}

TEST_F(AppleProviderTest, TokensNeverReachTheLog) {
    // The error body repeats both credentials, because the provider logs the body of a failed
    // reply. The authorization header arrives as "Bearer dev-token", and just the token in it is
    // replaced, which leaves "Bearer <redacted>".
    server.setHandler([](const FakeHttpRequest& request) {
        return FakeHttpReply::text(
            500, "bad token " + request.header("music-user-token") + " and " + request.header("authorization"));
    });

    provider.discover(entry());

    EXPECT_TRUE(log.contains("Apple provider API failed (500): bad token <redacted> and Bearer <redacted>"));
    // Looks at all captured lines, not just the provider's own, so a token logged under another
    // category fails too.
    for (const auto& line : log.lines()) {
        EXPECT_FALSE(line.message.contains("dev-token")) << line.message.toStdString();
        EXPECT_FALSE(line.message.contains("user-token")) << line.message.toStdString();
    }
}

TEST_F(AppleProviderTest, TransferFailuresGiveEmptyCollections) {
    // Playlists lose their connection and albums get no answer, which gives one transfer error and
    // one timeout.
    server.setHandler([](const FakeHttpRequest& request) {
        return request.path().endsWith("playlists") ? FakeHttpReply::dropped() : FakeHttpReply::stalled();
    });
    AppleMusicSettings quick = settings();
    // Far below the 10 s wait limit, so the HTTP request's own timeout ends the stalled call. That
    // is why the line below reads "request failed: The request timed out." and not "request timed
    // out", the wording for the wait limit.
    quick.requestTimeout = 200ms;
    AppleProvider provider(secrets.resolver, quick);

    EXPECT_TRUE(provider.discover(entry()).items.empty());

    const auto lines = log.messages("AppleProvider");
    ASSERT_EQ(lines.size(), 3u);
    // Just the prefix is checked here; the reason for a dropped connection is left open.
    EXPECT_TRUE(lines[0].startsWith("Apple provider request failed: ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "Apple provider request failed: The request timed out.");
}

TEST_F(AppleProviderTest, TheWaitForEachRequestIsBounded) {
    server.setHandler([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    // The reverse of the test above: the wait limit is shortened to 150 ms and the request timeout
    // keeps its default, so the provider itself gives up. Two timeout lines show that the limit
    // applies per request and that albums are still asked for after playlists ran out of time.
    AppleProvider impatient(secrets.resolver, settings(150ms));

    EXPECT_TRUE(impatient.discover(entry()).items.empty());

    EXPECT_EQ(log.messages("AppleProvider"),
              (std::vector<QString>{"Apple provider request timed out", "Apple provider request timed out",
                                    "Discovered 0 Apple Music items"}));
    // The server notes a request on its own thread, possibly after the client gave up on it.
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 2u; })) << server.requests().size();
}

}  // namespace
}  // namespace corvane

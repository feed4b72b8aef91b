/*
 * Builds a server around a small fixed deck and brings phones to the state a test needs. The
 * constructor installs the deck and makes the server without starting it, so a test can still
 * rebuild it with other launch arguments. startServer must come before connectPhone, which needs
 * the listening port, and pairedPhone builds on connectPhone. The simulated parts are members that
 * outlive each server, so a rebuilt one works on the same settings, keyring and clock.
 */
#include "tests/host/server/PhoneLinkFixture.h"

#include "tests/host/config/TestDecks.h"
#include "tests/host/support/FreePort.h"

#include <QtNetwork/QTcpServer>

namespace corvane::host_test {

std::uint16_t freePort() { return host_test::freeListenPort(); }

Config phoneLinkDeck() {
    ButtonConfig hidden = button("hidden-button");
    hidden.visible = false;
    ButtonGroup group;
    group.id = "tools";
    group.buttons = {button("member")};
    Config made = deck({page("home", {button("hello"), hidden, group}), page("second", {button("other")})});
    NavItem pageItem{.id = "nav-page", .label = "Home", .behavior = NavBehavior::page, .page = "home"};
    NavItem buttonItem{.id = "nav-button", .label = "Go", .behavior = NavBehavior::button, .action = "inject"};
    NavItem menuItem{.id = "nav-menu",
                     .label = "More",
                     .behavior = NavBehavior::menu,
                     .menu = std::vector<NavMenuItem>{
                         {.id = "menu-button", .label = "Run", .behavior = NavBehavior::button},
                         {.id = "menu-sheet", .label = "Sheet", .behavior = NavBehavior::sheet},
                     }};
    made.nav = NavConfig{.items = {pageItem, buttonItem, menuItem}};
    made.dockApps = std::vector{dockApp("com.example.editor")};
    return made;
}

PhoneLinkFixture::PhoneLinkFixture()
    : userDefaults(home.filePath("settings.ini"), QSettings::IniFormat),
      productCache(home.filePath("product_cache.db").toStdString(), clock) {
    // The configured and the effective deck start out equal, and both are in place before the
    // server is made.
    configState.installConfigured(phoneLinkDeck());
    configState.installEffective(phoneLinkDeck());
    makeServer();
}

PhoneLinkFixture::~PhoneLinkFixture() {
    // The coordinator holds a plain pointer to the server, so it has to go first.
    coordinator.reset();
    server.reset();
}

// Services that a test put on the old server are lost with it; only the product services and the
// coordinator are set again here. The new server is not running until startServer is called.
void PhoneLinkFixture::makeServer(QStringList launchArguments) {
    coordinator.reset();
    server.reset();
    server =
        std::make_unique<WebSocketServer>(configState,
                                          WebSocketServer::Platform{
                                              .clock = clock,
                                              .random = random,
                                              .keychain = keychain,
                                              .userDefaults = userDefaults,
                                              .diagnostics = diagnostics,
                                              .listeners = QtTcpListener::factory(QHostAddress::LocalHost),
                                              .pathMonitors = paths.factory(),
                                          },
                                          WebSocketServer::Settings{.launchArguments = std::move(launchArguments)});
    server->requestServices().products.emplace(productCache, productLookup);
    coordinator = std::make_unique<ConfigPublicationCoordinator>(configState, server.get());
    // The two refer to each other, so this half of the link can only be set once both exist.
    server->requestServices().publicationCoordinator = coordinator.get();
}

void PhoneLinkFixture::startServer() {
    server->start(freePort());
    // Waits because the server need not be running yet when start returns.
    ASSERT_TRUE(waitUntil([&] { return server->isRunning(); }));
}

std::unique_ptr<TestPhone> PhoneLinkFixture::connectPhone() const {
    auto phone = std::make_unique<TestPhone>(server->port());
    // A non-fatal check, since a fatal one can't be used in a function that returns a value; after
    // a failure the unconnected phone is still returned.
    EXPECT_TRUE(phone->connected());
    return phone;
}

std::unique_ptr<TestPhone> PhoneLinkFixture::pairedPhone() const {
    auto phone = connectPhone();
    const JSONObject outcome = phone->authenticate(server->pairingCode());
    EXPECT_EQ(outcome, (JSONObject{{"success", true}}));
    // These three messages follow a successful authentication. Taking them here leaves a test with
    // only the messages its own steps cause.
    phone->notification("event.protocol_hello");
    phone->notification("event.manifest");
    phone->notification("event.page_content");
    return phone;
}

}  // namespace corvane::host_test

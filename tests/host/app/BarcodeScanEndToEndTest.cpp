// A phone's barcode scans over a real WebSocket on 127.0.0.1 against the host as the program
// wires it: the product lookup on a local web server, the product cache on the temporary home
// and the grocery buttons in the deck file.

#include "host/external/ProductCacheService.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/app/HostAppFixture.h"
#include "tests/host/support/FakeHttpServer.h"

namespace corvane {
namespace {

using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::resultOf;

// Sends barcode scans from a paired phone through a running host and checks what they leave
// behind: the reply, the lookup requests, the cache file and the grocery button in the deck. SetUp
// gives the fixture a real HTTP client and the local lookup address before it makes the app, then
// starts the app and pairs the phone, which needs the server running. Both tests scan one code
// twice, so the second scan shows whether the first one's result was kept.
class BarcodeScanEndToEndTest : public host_test::HostAppFixture {
protected:
    void SetUp() override {
        httpClient = &network;
        productLookupBase = lookupService.baseAddress().toStdString();
        writeDeckOnAFreePort();
        app = makeApp();
        start(*app);
        ASSERT_TRUE(app->phoneLink().server().isRunning());
        phone = pairedPhone(*app);
    }

    JSONObject scan(const std::string& code) {
        return resultOf(phone->response(phone->request("client.scan_barcode", JSONObject{{"code", code}})));
    }
    // Returns a copy from the deck the running app holds, not from the file, so it has to be
    // called again after each scan. A deck must be loaded.
    std::optional<ButtonConfig> servedButton(std::string_view id) const {
        for (const ConfigPage& page : app->configState().configured()->pages) {
            for (ButtonConfig& button : page.allButtons())
                if (button.id == id) return button;
        }
        return std::nullopt;
    }
    // What the cache file the host wrote holds for the code.
    std::optional<std::string> cachedName(std::string_view code) {
        // A second service on the same path reads the file, so the answer cannot come from the
        // running app's memory.
        return ProductCacheService(ProductCacheService::defaultPath, clock).getCached(code);
    }

    // The app uses this client and the lookup server, so both are declared before it: members are
    // destroyed in reverse order, the phone first, then the app, then these two.
    QtHttpClient network{clock};
    host_test::FakeHttpServer lookupService{[](const FakeHttpRequest&) {
        // The title has spaces around it and three inside; the tests expect "Oat Milk", so they
        // also cover the tidying of names.
        return FakeHttpReply::json(200, R"({"code":"OK","total":1,"items":[{"title":"  Oat   Milk "}]})");
    }};
    std::unique_ptr<CorvaneHostApp> app;
    std::unique_ptr<host_test::TestPhone> phone;
};

TEST_F(BarcodeScanEndToEndTest, AScannedProductIsLookedUpCachedAndAddedThenScannedAgainItToggles) {
    const std::string code = "4006381333931";
    EXPECT_EQ(scan(code), (JSONObject{{"barcode", code}, {"productName", "Oat Milk"}}));
    ASSERT_EQ(lookupService.requests().size(), 1u);
    EXPECT_EQ(lookupService.requests()[0].path(), "/prod/trial/lookup");
    EXPECT_EQ(lookupService.requests()[0].query("upc"), QString::fromStdString(code));
    EXPECT_EQ(cachedName(code), "Oat Milk");
    const QByteArray deck = home.readFile(".corvane/buttons.yaml");
    EXPECT_TRUE(deck.contains("id: grocery_" + code)) << deck.toStdString();
    EXPECT_TRUE(deck.contains("label: Oat Milk")) << deck.toStdString();
    ASSERT_TRUE(servedButton("grocery_" + code));
    // A product that was found is added checked, so the second scan below turns true into false.
    EXPECT_EQ(servedButton("grocery_" + code)->checked, true);

    EXPECT_EQ(scan(code), (JSONObject{{"barcode", code}, {"productName", "Oat Milk"}}));
    EXPECT_EQ(lookupService.requests().size(), 1u) << "the second scan is answered from the cache";
    EXPECT_EQ(servedButton("grocery_" + code)->checked, false);
    EXPECT_EQ(*phone->notification("event.button_updated").find("button")->objectValue()->find("id"),
              JSONValue("grocery_" + code));
    EXPECT_TRUE(home.readFile(".corvane/buttons.yaml").contains("checked: false"));
}

TEST_F(BarcodeScanEndToEndTest, AFailedLookupLabelsTheButtonByItsBarcodeAndCachesNothing) {
    // Replaces the good answer before the first scan. The server belongs to this test's own
    // fixture object, so other tests keep theirs.
    lookupService.setHandler([](const FakeHttpRequest&) { return FakeHttpReply::json(500, "{}"); });
    const std::string code = "5000112637922";
    EXPECT_EQ(scan(code),
              (JSONObject{{"barcode", code}, {"error", "Product not found. Button created with barcode as label."}}));
    EXPECT_EQ(lookupService.requests().size(), 1u);
    EXPECT_EQ(cachedName(code), std::nullopt);
    const std::optional<ButtonConfig> added = servedButton("grocery_" + code);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->label, code);
    // Without a product name the button starts unchecked, so here the second scan turns false into
    // true.
    EXPECT_EQ(added->checked, false);

    // With nothing cached the next scan asks again, and toggles the button it finds.
    EXPECT_EQ(*scan(code).find("barcode"), JSONValue(code));
    EXPECT_EQ(lookupService.requests().size(), 2u);
    EXPECT_EQ(servedButton("grocery_" + code)->checked, true);
}

}  // namespace
}  // namespace corvane

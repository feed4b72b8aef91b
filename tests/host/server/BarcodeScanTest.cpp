// Barcode scans end to end over the phone link, with the deck's barcode buttons recorded.

#include "host/config/BarcodeButtons.h"
#include "tests/host/server/PhoneLinkFixture.h"

namespace corvane::host_test {
namespace {

// Takes the place of the deck: it changes nothing, keeps what it was asked to do in `updated` and
// `added`, and answers from `existing` and `refusal`, which a test fills in before it scans.
class RecordingBarcodeButtons final : public BarcodeButtons {
public:
    std::optional<ButtonConfig> findButtonByBarcode(std::string_view barcode) const override {
        // A button without metadata counts as no match, but at() throws when the map has no
        // "barcode" key, so a test that sets metadata must include that key.
        if (existing && existing->metadata && existing->metadata->at("barcode") == barcode) return existing;
        return std::nullopt;
    }
    QCoro::Task<std::expected<ButtonConfig, ConfigError>> updateButton(
        std::string buttonId, ButtonUpdate updates,
        ChangeReply<std::expected<ButtonConfig, ConfigError>> reply) override {
        // Cleared so that a test can compare the whole recorded update with ButtonUpdate{.checked
        // = true}; an id left in place would make the two differ.
        updates.transactionId.reset();
        updated.emplace_back(buttonId, updates);
        // Needs `existing` to be set, which holds when findButtonByBarcode has just returned it.
        // The change is made to a copy, so `existing` keeps its old checked value and a later scan
        // would toggle from there again.
        ButtonConfig button = *existing;
        button.checked = updates.checked;
        // The changed button goes to the callback before the task completes, and then once more as
        // the task's result.
        reply(button);
        co_return button;
    }
    QCoro::Task<std::expected<ButtonConfig, GroceryFailure>> addGroceryButton(
        std::optional<std::string> productName, std::string barcode, std::string toPage,
        std::optional<std::string> toGroupId) override {
        // Recorded before the refusal is looked at, so an add that is refused appears in `added`
        // too.
        added.push_back({productName, barcode, toPage, toGroupId});
        if (refusal) co_return std::unexpected(GroceryFailure(*refusal));
        ButtonConfig button;
        button.id = "grocery_" + barcode;
        co_return button;
    }

    // The arguments of one addGroceryButton call. The defaulted comparison lets a test check the
    // whole list at once, its order and missing values included.
    struct Added {
        std::optional<std::string> productName;
        std::string barcode;
        std::string page;
        std::optional<std::string> group;
        bool operator==(const Added&) const = default;
    };
    std::optional<ButtonConfig> existing;
    std::optional<EditRejection> refusal;
    std::vector<std::pair<std::string, ButtonUpdate>> updated;
    std::vector<Added> added;
};

class BarcodeScanTest : public PhoneLinkFixture {
protected:
    // Points the server's request handling at the recorder, so a scan sent over the link ends in
    // `buttons`, where the test can look.
    void SetUp() override {
        startServer();
        server->requestServices().barcodeButtons = &buttons;
    }
    // Sends one scan as the phone would and returns the answer to that very request, so the tests
    // can issue several scans in a row without mixing up their replies.
    JSONValue scan(TestPhone& phone, JSONObject params) {
        return phone.response(phone.request("client.scan_barcode", std::move(params)));
    }

    RecordingBarcodeButtons buttons;
};

TEST_F(BarcodeScanTest, AButtonCarryingTheCodeIsToggledAndAnnouncedToEveryPhone) {
    // The cache entry is what gives the reply its productName; the code "0000" in the next test
    // has none and gets an error text instead.
    productCache.cache("111", "Milk", "api");
    ButtonConfig milk;
    milk.id = "milk";
    milk.metadata = std::map<std::string, std::string>{{"barcode", "111"}};
    buttons.existing = milk;
    auto phone = pairedPhone();

    EXPECT_EQ(resultOf(scan(*phone, {{"code", "111"}})), (JSONObject{{"barcode", "111"}, {"productName", "Milk"}}));
    ASSERT_EQ(buttons.updated.size(), 1u);
    // The button was made with its default checked value, and toggling that gives true.
    EXPECT_EQ(buttons.updated[0], (std::pair<std::string, ButtonUpdate>{"milk", ButtonUpdate{.checked = true}}));
    const JSONObject announced = phone->notification("event.button_updated");
    ASSERT_TRUE(announced.contains("button"));
    EXPECT_EQ(*announced.find("button")->objectValue()->find("id"), JSONValue("milk"));
    EXPECT_TRUE(buttons.added.empty());
}

TEST_F(BarcodeScanTest, AnUnknownCodeAddsAGroceryButtonAndTellsWhatHappened) {
    productCache.cache("222", "Bread", "api");
    auto phone = pairedPhone();
    EXPECT_EQ(resultOf(scan(*phone, {{"code", "222"}, {"pageLabel", "Shop"}, {"groupId", "bakery"}})),
              (JSONObject{{"barcode", "222"}, {"productName", "Bread"}}));
    // Without pageLabel and groupId the button goes to "Groceries" and to no group. An unknown
    // product still gets its button, so the reply carries an error although an add took place.
    EXPECT_EQ(resultOf(scan(*phone, {{"code", "0000"}})),
              (JSONObject{{"barcode", "0000"}, {"error", "Product not found. Button created with barcode as label."}}));
    EXPECT_EQ(buttons.added,
              (std::vector<RecordingBarcodeButtons::Added>{{"Bread", "222", "Shop", "bakery"},
                                                           {std::nullopt, "0000", "Groceries", std::nullopt}}));

    // A refused add does not hide the product: the reply holds the name found in the cache
    // together with the refusal's message.
    buttons.refusal = EditRejection::idCollision("grocery_333");
    productCache.cache("333", "Tea", "api");
    EXPECT_EQ(resultOf(scan(*phone, {{"code", "333"}})),
              (JSONObject{{"barcode", "333"},
                          {"productName", "Tea"},
                          {"error", "Failed to save button: " + buttons.refusal->message}}));
}

}  // namespace
}  // namespace corvane::host_test

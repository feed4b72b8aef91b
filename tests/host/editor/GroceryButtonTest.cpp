/*
 * Adds grocery buttons by barcode through the configuration service and checks where they land.
 * The tests show the path a request takes: a visible button with the barcode is returned as it is,
 * otherwise a page is found or created and a button with the id grocery_ plus the barcode is
 * added. Each test writes the same deck with startEditing() before calling add(), then compares
 * the loaded configuration, the deck file's text and the publications.
 */
#include "host/config/GroceryButtons.h"

#include "tests/host/editor/EditorFixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Each barcode stands for one case: 111 is on a visible button, 222 on a hidden one with an
// unrelated id, and 333 on a hidden one that already has the id a new button for 333 would get.
// Page ids differ from their labels, so a match by id can be told from a match by label.
constexpr std::string_view shoppingDeck =
    "version: 1\n"
    "grid:\n"
    "  columns: 3\n"
    "pages:\n"
    "  - id: home\n"
    "    label: Start\n"
    "    buttons:\n"
    "      - id: milk\n"
    "        label: Milk\n"
    "        metadata:\n"
    "          barcode: \"111\"\n"
    "      - id: old\n"
    "        label: Old\n"
    "        visible: false\n"
    "        metadata:\n"
    "          barcode: \"222\"\n"
    "      - id: grocery_333\n"
    "        label: Hidden grocery\n"
    "        visible: false\n"
    "        metadata:\n"
    "          barcode: \"333\"\n"
    "  - id: shop\n"
    "    label: Shopping\n"
    "    buttons:\n"
    "      - id: first\n"
    "        label: First\n"
    "      - group:\n"
    "          id: Fridge\n"
    "          buttons:\n"
    "            - id: butter\n"
    "              label: Butter\n";

class GroceryButtonTest : public host_test::EditorTest {
protected:
    // Without a name the barcode becomes the label. Without a group, or with one that the page
    // lacks, the button goes to the page's top level.
    std::expected<ButtonConfig, ConfigService::GroceryFailure> add(std::optional<std::string> name, std::string barcode,
                                                                   std::string page,
                                                                   std::optional<std::string> group = std::nullopt) {
        return host_test::run(
            service->addGroceryButton(std::move(name), std::move(barcode), std::move(page), std::move(group)));
    }
    // Where the button with the id stands: page id and group id (empty at the top level).
    std::pair<std::string, std::string> placeOf(const std::string& id) const {
        // Searches the loaded configuration, not the file, and looks inside groups too.
        for (const ConfigPage& page : state.configured()->pages) {
            for (const ButtonItem& item : page.buttons) {
                if (const ButtonConfig* button = item.button(); button && button->id == id) return {page.id, ""};
                if (const ButtonGroup* group = item.group()) {
                    for (const ButtonConfig& member : group->buttons) {
                        if (member.id == id) return {page.id, group->id};
                    }
                }
            }
        }
        // An id that is nowhere gives two empty strings, which equals no expected place since
        // those name a page.
        return {};
    }
};

TEST_F(GroceryButtonTest, AKnownBarcodeGivesItsVisibleButtonAndWritesNothing) {
    startEditing(std::string(shoppingDeck));
    // No page is called Groceries, yet none is created: the known barcode settles the request
    // before the page matters.
    const auto found = add("Milk", "111", "Groceries");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "milk");
    EXPECT_EQ(deckFile(), shoppingDeck);
    EXPECT_TRUE(publisher.publications.empty());
}

TEST_F(GroceryButtonTest, ButtonsArePlacedByPageIdOrLabelInAnyCaseAndIntoGroups) {
    struct Case {
        std::string page;
        std::optional<std::string> group;
        std::pair<std::string, std::string> place;
    };
    // In turn: a page id in another case, a label in another case, a label with a group in another
    // case, and an unknown group, which falls back to the top level instead of failing.
    const std::vector<Case> cases{
        {"SHOP", std::nullopt, {"shop", ""}},
        {"start", std::nullopt, {"home", ""}},
        {"shopping", "fridge", {"shop", "Fridge"}},
        {"Shopping", "no-such-group", {"shop", ""}},
    };
    // Codes run from 501 to 504, none of which is in the deck, so each case makes a new button.
    int code = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Starts over from the original deck, so buttons from earlier cases cannot affect this
        // one.
        startEditing(std::string(shoppingDeck));
        const std::string barcode = std::to_string(++code);
        const auto added = add("Eggs", barcode, c.page, c.group);
        ASSERT_TRUE(added) << ConfigService::describe(added.error());
        EXPECT_EQ(added->id, "grocery_" + barcode);
        EXPECT_EQ(placeOf(added->id), c.place);
        ASSERT_EQ(publisher.publications.size(), 1u);
        EXPECT_FALSE(publisher.publications[0].excluding);
        // The publisher belongs to the fixture and outlives the restart in each round; without
        // clearing, the next round would count two publications.
        publisher.publications.clear();
    }
}

TEST_F(GroceryButtonTest, AnUnknownPageIsCreatedAtTheEndWithTheTextAsItsLabel) {
    startEditing(std::string(shoppingDeck));
    const auto added = add(std::nullopt, "987", "Groceries");
    ASSERT_TRUE(added) << ConfigService::describe(added.error());
    EXPECT_EQ(added->label, "987");
    EXPECT_EQ(added->color, "#EF4444");
    EXPECT_EQ(added->checked, false);
    EXPECT_EQ(added->icon, "bag.fill");
    const ConfigPage& last = state.configured()->pages.back();
    EXPECT_EQ(last.label, "Groceries");
    // Only the prefix of the new page's id is checked; the button's place is then compared with
    // the id actually given.
    EXPECT_TRUE(last.id.starts_with("page-")) << last.id;
    EXPECT_EQ(placeOf("grocery_987").first, last.id);
    // The old text must be an exact prefix of the new file, so the page is appended rather than
    // the whole deck written anew.
    EXPECT_EQ(deckFile().substr(0, shoppingDeck.size()), shoppingDeck) << "the old lines stay as they were";
}

TEST_F(GroceryButtonTest, AHiddenGroceryButtonOfTheSameCodeMakesTheIdCollide) {
    startEditing(std::string(shoppingDeck));
    // The button with code 333 is hidden, so it is not returned as a match; a new one would need
    // the id grocery_333, which that hidden button holds.
    const auto added = add("Tea", "333", "shop");
    ASSERT_FALSE(added);
    // A failure can hold other types than an edit rejection; get_if gives null for those, and the
    // assertion stops the test before the dereference.
    const auto* rejection = std::get_if<EditRejection>(&added.error());
    ASSERT_NE(rejection, nullptr);
    EXPECT_EQ(rejection->code, EditRejection::Code::idCollision);
    EXPECT_EQ(deckFile(), shoppingDeck);

    // A hidden button of another id does not stand in the way: a second, visible one is made.
    const auto second = add("Bread", "222", "shop");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, "grocery_222");
    // This named button on an existing page starts checked and in #10B981, while the unnamed one
    // on a new page above starts unchecked and in #EF4444.
    EXPECT_EQ(second->checked, true);
    EXPECT_EQ(second->color, "#10B981");
}

}  // namespace
}  // namespace corvane

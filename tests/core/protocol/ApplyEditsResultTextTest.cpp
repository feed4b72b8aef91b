// An edit's answer written with its manifest's page headers kept from the answer before.

#include "core/protocol/ApplyEditsResultText.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/model/Config.h"
#include "core/protocol/PageHeaderTexts.h"
#include "tests/support/DeckTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using deck_test::deck;

ApplyEditsResult resultOf(const Config& changed, std::vector<ConfigPage> pages) {
    return ApplyEditsResult{.changed = true, .pages = std::move(pages), .manifest = changed.buildManifest()};
}

// Following a deck through edits of every kind, each answer reads as the whole encoding does:
// the headers of shared pages as written before, the others anew (a trigger's -0.0 included,
// which compares equal to 0.0 but is written otherwise).
TEST(ApplyEditsResultTextTest, ReadsAsTheWholeEncodingThroughEveryKindOfEdit) {
    Config current = deck(R"(version: 1
grid: {columns: 3}
pages:
  - {id: one, label: "Ünïcode \"quoted\"", buttons: [{id: a}, {id: b}]}
  - {id: two, triggers: [{type: location, lat: 0.0, lng: 1.5, radius: 100}], buttons: [{id: c}]}
  - {id: three, visible: false, buttons: [{id: d}, {id: e, visible: false}]}
)");
    // Applied one after another, so that each meets the texts the one before left.
    std::vector<deck_test::DeckEdit> edits = deck_test::everyKindOfDeckEdit();
    edits.insert(edits.begin() + 1,
                 {"a trigger at -0.0", [](Config& deck) { (*deck.pages[1].triggers)[0].lat = -0.0; }});
    edits.push_back({"every page gone", [](Config& deck) { deck.pages = {}; }});
    edits.push_back({"a page again", [](Config& deck) { deck.pages.push_back(ConfigPage{.id = "five"}); }});
    PageHeaderTexts headers;
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        Config next = current;
        edit(next);
        ApplyEditsResult result =
            resultOf(next, next.pages.empty() ? std::vector<ConfigPage>{} : std::vector<ConfigPage>{next.pages[0]});
        const auto texts = headers.of(next, result.manifest);
        ASSERT_TRUE(texts);
        const auto text = applyEditsResultText(result, *texts);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, toJSONText(codec::encodeJSON(result)).value());
        EXPECT_EQ(result.manifest, next.buildManifest()) << "the headers lent are back";
        current = std::move(next);
    }
}

TEST(ApplyEditsResultTextTest, GivesNoTextOfANumberJSONCannotWrite) {
    Config current = deck("version: 1\ngrid: {columns: 3}\npages: [{id: one, buttons: []}, {id: two, buttons: []}]\n");
    current.pages[1].triggers = std::vector<Trigger>{
        Trigger{.type = "location", .lat = std::numeric_limits<double>::quiet_NaN(), .lng = 0.0, .radius = 100.0}};
    ApplyEditsResult result = resultOf(current, {});
    PageHeaderTexts headers;
    EXPECT_FALSE(headers.of(current, result.manifest));

    // Nor with headers that are not the manifest's.
    current.pages[1].triggers.reset();
    result = resultOf(current, {});
    const auto texts = headers.of(current, result.manifest);
    ASSERT_TRUE(texts);
    result.manifest.pages.pop_back();
    EXPECT_FALSE(applyEditsResultText(result, *texts));
}

}  // namespace
}  // namespace corvane

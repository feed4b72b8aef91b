// The virtual keyboard's layout (Wayland) has a key for every key a combination may name and
// every key a paste presses, and gives spare keys to new symbols a layout at a time.

#include "host/actions/KeystrokeParser.h"
#include "host/platform/keyboard/PasteShortcut.h"
#include "host/platform/keyboard/VirtualKeymap.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace corvane {
namespace {

class CompiledKeymap {
public:
    explicit CompiledKeymap(const VirtualKeymap& layout) {
        const std::string text = layout.text();
        keymap_.reset(xkb_keymap_new_from_string(context_.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    bool valid() const { return keymap_ != nullptr; }
    // The symbol of the key (a Linux input code) at the level Shift selects or not.
    xkb_keysym_t symbol(VirtualKeymap::Place place) const {
        const xkb_keysym_t* symbols = nullptr;
        const int count =
            xkb_keymap_key_get_syms_by_level(keymap_.get(), place.key + 8, 0, place.shift ? 1 : 0, &symbols);
        return count == 1 ? symbols[0] : XKB_KEY_NoSymbol;
    }

private:
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context_{xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                        &xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap_{nullptr, &xkb_keymap_unref};
};

TEST(VirtualKeymapKeysTest, EveryKeyNameOfCombinationsAndEveryPasteKeyHasAPlace) {
    const VirtualKeymap layout(std::chrono::seconds{1});
    const CompiledKeymap compiled(layout);
    ASSERT_TRUE(compiled.valid());
    std::map<std::uint32_t, std::uint16_t> codeOfKey;
    auto check = [&](const std::string& name, std::uint16_t keyCode) {
        const auto place = VirtualKeymap::keyForKeyCode(keyCode);
        ASSERT_TRUE(place.has_value()) << name << " (key code " << keyCode << ")";
        EXPECT_FALSE(place->shift) << name;
        EXPECT_NE(compiled.symbol(*place), XKB_KEY_NoSymbol) << name;
        // Two key codes never share a key.
        const auto [known, added] = codeOfKey.try_emplace(place->key, keyCode);
        EXPECT_EQ(known->second, keyCode) << name;
    };
    for (const auto& [name, keyCode] : KeystrokeParser::keyCodeMap()) check(name, keyCode);
    // What every paste route presses: V (with Ctrl, or Ctrl+Shift in terminals) and Insert (with
    // Shift, in the xterm family).
    for (const std::optional<DesktopWindow>& window :
         {std::optional<DesktopWindow>{}, std::optional<DesktopWindow>{DesktopWindow{.appId = "foot"}},
          std::optional<DesktopWindow>{DesktopWindow{.className = "XTerm"}},
          std::optional<DesktopWindow>{DesktopWindow{.className = "URxvt"}},
          std::optional<DesktopWindow>{DesktopWindow{.appId = "st-256color"}}})
        check("paste", PasteShortcut::forWindow(window).keys.keyCode);
    const auto insert = VirtualKeymap::keyForKeyCode(PasteShortcut::insertKeyCode);
    ASSERT_TRUE(insert.has_value());
    EXPECT_EQ(compiled.symbol(*insert), XKB_KEY_Insert);
    // Sampled: F5 and Page Up sit where the names say.
    EXPECT_EQ(compiled.symbol(*VirtualKeymap::keyForKeyCode(KeystrokeParser::keyCodeMap().at("f5"))), XKB_KEY_F5);
    EXPECT_EQ(compiled.symbol(*VirtualKeymap::keyForKeyCode(KeystrokeParser::keyCodeMap().at("pageup"))),
              XKB_KEY_Prior);
}

// Every key an X program under XWayland can read lends itself to new symbols, but the lock keys
// and the right-hand modifiers; one layout holds the symbols of a text as varied as a user's.
TEST(VirtualKeymapKeysTest, ALayoutGivesSpareKeysToManyNewSymbolsAtOnce) {
    VirtualKeymap layout(std::chrono::seconds{1});
    EXPECT_GE(VirtualKeymap::spareKeyCount(), 150u);
    std::vector<xkb_keysym_t> symbols = {XKB_KEY_a};
    for (char32_t codePoint = 0x4E00; codePoint < 0x4E00 + 400; ++codePoint)
        symbols.push_back(xkb_utf32_to_keysym(codePoint));
    const SpareKeys::Time now = std::chrono::steady_clock::now();
    EXPECT_TRUE(layout.placeAll(symbols, now));
    const CompiledKeymap compiled(layout);
    ASSERT_TRUE(compiled.valid());
    std::set<std::uint32_t> keys;
    for (std::size_t index = 1; index <= VirtualKeymap::spareKeyCount(); ++index) {
        const auto place = layout.placeOf(symbols[index]);
        ASSERT_TRUE(place.has_value()) << index;
        EXPECT_EQ(compiled.symbol(*place), symbols[index]) << index;
        keys.insert(place->key);
    }
    EXPECT_FALSE(layout.gives(symbols[VirtualKeymap::spareKeyCount() + 1]));
    // A symbol of the layout's own keys takes no spare key.
    EXPECT_EQ(layout.placeOf(XKB_KEY_A), (VirtualKeymap::Place{30, true}));
    EXPECT_LE(*keys.rbegin(), 247u);
    for (const std::uint32_t kept : {58u, 69u, 70u, 54u, 97u, 100u, 126u, 127u}) EXPECT_FALSE(keys.contains(kept));
}

}  // namespace
}  // namespace corvane

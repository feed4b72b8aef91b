#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/Record.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// What a navigation-bar item or menu entry does. Decoded strictly: any other text (letter
// case included) fails the item, and with it the whole deck or message.
enum class NavBehavior { page, sheet, menu, button };

template <>
struct codec::EnumTraits<NavBehavior> {
    static constexpr std::string_view typeName = "NavBehavior";
    static constexpr std::array cases = {std::pair{NavBehavior::page, std::string_view("page")},
                                         std::pair{NavBehavior::sheet, std::string_view("sheet")},
                                         std::pair{NavBehavior::menu, std::string_view("menu")},
                                         std::pair{NavBehavior::button, std::string_view("button")}};
};

// One entry of a menu item. It has no "page" and no "menu": such keys are ignored.
// Colour, icon and sheet texts are carried as written; `action` is the raw text of a
// ButtonAction for behaviour button.
struct NavMenuItem {
    std::string id{};
    std::string label{};
    std::optional<std::string> icon{};
    NavBehavior behavior = NavBehavior::page;
    std::optional<std::string> sheet{};
    std::optional<std::string> action{};
    std::optional<std::string> prompt{};
    std::optional<std::string> color{};

    bool operator==(const NavMenuItem&) const = default;
};

// One item of the navigation bar: opens a page ("page"), a sheet ("sheet"), a menu ("menu")
// or acts as a button ("action", "prompt"). Nothing here checks that the field matching the
// behaviour is present; validation does that for page items.
struct NavItem {
    std::string id{};
    std::string label{};
    std::optional<std::string> icon{};
    NavBehavior behavior = NavBehavior::page;
    std::optional<std::string> page{};
    std::optional<std::string> sheet{};
    std::optional<std::vector<NavMenuItem>> menu{};
    std::optional<std::string> action{};
    std::optional<std::string> prompt{};
    std::optional<std::string> color{};

    bool operator==(const NavItem&) const = default;
};

// The deck's "nav" block: the phone's navigation bar. No defaults are filled in.
struct NavConfig {
    std::vector<NavItem> items{};
    std::optional<std::string> selectedColor{};
    std::optional<std::string> backgroundColor{};

    bool operator==(const NavConfig&) const = default;
};

template <>
struct codec::Record<NavMenuItem> {
    static constexpr auto fields =
        codec::fields(codec::required("id", &NavMenuItem::id), codec::required("label", &NavMenuItem::label),
                      codec::optional("icon", &NavMenuItem::icon), codec::required("behavior", &NavMenuItem::behavior),
                      codec::optional("sheet", &NavMenuItem::sheet), codec::optional("action", &NavMenuItem::action),
                      codec::optional("prompt", &NavMenuItem::prompt), codec::optional("color", &NavMenuItem::color));
};

template <>
struct codec::Record<NavItem> {
    static constexpr auto fields =
        codec::fields(codec::required("id", &NavItem::id), codec::required("label", &NavItem::label),
                      codec::optional("icon", &NavItem::icon), codec::required("behavior", &NavItem::behavior),
                      codec::optional("page", &NavItem::page), codec::optional("sheet", &NavItem::sheet),
                      codec::optional("menu", &NavItem::menu), codec::optional("action", &NavItem::action),
                      codec::optional("prompt", &NavItem::prompt), codec::optional("color", &NavItem::color));
};

template <>
struct codec::Record<NavConfig> {
    static constexpr auto fields = codec::fields(codec::required("items", &NavConfig::items),
                                                 codec::optional("selectedColor", &NavConfig::selectedColor),
                                                 codec::optional("backgroundColor", &NavConfig::backgroundColor));
};

}  // namespace corvane

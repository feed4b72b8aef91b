#pragma once

#include "core/editing/EditOperation.h"
#include "core/model/ButtonConfig.h"
#include "core/model/Config.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The deck as a shopping list: the button a scanned barcode adds, and where it goes.
namespace corvane::GroceryButtons {

inline constexpr std::string_view defaultPageLabel = "Groceries";

// "grocery_<barcode>", labelled with the product name (else the barcode), checked and green
// with a name, unchecked and red without; its metadata carries the barcode.
ButtonConfig groceryButton(const std::optional<std::string>& productName, const std::string& barcode);

// The first visible button whose "barcode" metadata is exactly the code.
std::optional<ButtonConfig> findByBarcode(const Config& deck, std::string_view barcode);

// The inserts that place the button: at the end of the named group of the page whose id (or
// else label) matches `pageText` in any letter case, or at the end of that page's own entries
// (discovered groups do not count); without such a page, on a new page labelled `pageText`
// at the end of the deck.
std::vector<EditOperation> insertOperations(const ButtonConfig& button, std::string_view pageText,
                                            const std::optional<std::string>& groupId, const Config& deck);

}  // namespace corvane::GroceryButtons

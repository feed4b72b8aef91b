/*
 * Builds and carries the answer given when a phone edit is turned down. Each factory turns one
 * situation into a code, a finished English sentence and, where one item is concerned, its id; the
 * codec specialisations map the code and the struct to their encoded form, and fromRPCError turns
 * a received error back into a rejection. Some situations share a code, so only the sentence tells
 * those apart. The factories check nothing themselves: the caller decides that the edit is
 * refused, picks the factory and passes names ready for display. They share no mutable state and
 * can be called in any order.
 */
#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/Record.h"
#include "core/editing/EditItemKind.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// A refused phone edit: a stable code the phone can act on, the sentence the phone shows,
// and the id of the item concerned. A refused edit never changes the deck. It travels as
// JSON-RPC error -32030 with data {"domainCode": code, "details": target id}.
//
// Most texts say what happened, then "Nothing was changed.", then what to do next.
struct EditRejection {
    // A new enumerator also needs its pair in the EnumTraits table below, because fromRPCError
    // looks codes up by their raw text. The wire carries that text, so the order and the C++ names
    // here can change without affecting the phone.
    enum class Code {
        targetMissing,
        unknownField,
        readOnlyField,
        invalidValue,
        invalidDestination,
        injectedReadOnly,
        idCollision,
        deleteLastPage,
        deleteNavPage,
        deleteChainStep,
        hideLastVisiblePage,
        hideNavPage,
        checkFailed,
        saveFailed,
        editingUnavailable,
    };

    // The factories fill the three members by position (code, message, targetId). Reordering them
    // or adding a constructor changes what those braced returns mean. A default-constructed
    // rejection reads as checkFailed with an empty sentence.
    Code code = Code::checkFailed;
    std::string message{};
    // Empty when no single item is to blame, as with saveFailed and editingUnavailable.
    std::optional<std::string> targetId{};

    // Compares the sentence too, so two refusals with the same code and target but different
    // wording are unequal. Compare `code` alone to ask what kind of refusal it is.
    bool operator==(const EditRejection&) const = default;

    // The user-facing description of the refusal.
    const std::string& describe() const { return message; }

    static constexpr std::int64_t rpcErrorCode = -32030;
    // The spaces at both ends join the two sentences, so the parts given to compose bring none of
    // their own. Several factories spell this sentence out inside a single literal, and a change
    // here does not reach them.
    static constexpr std::string_view nothingChanged = " Nothing was changed. ";

    // ---- Factories with the system's texts

    static EditRejection invalidDestination(std::optional<std::string> targetId);
    // Takes a plain string, not an optional: this refusal always carries the id that was looked
    // for.
    static EditRejection targetMissing(EditItemKind kind, std::string id);
    static EditRejection injectedReadOnly(std::optional<std::string> targetId);
    // `key` is the setting's display label where the field tables have one.
    static EditRejection readOnlyField(std::string_view key, std::optional<std::string> targetId);
    static EditRejection unknownField(std::string_view key, EditItemKind kind, std::optional<std::string> targetId);
    static EditRejection checkFailed(std::optional<std::string> targetId);
    static EditRejection invalidValue(std::string_view key, std::optional<std::string> targetId);
    // The name does not enter the text.
    static EditRejection reservedMetadataName(std::string_view name, std::optional<std::string> targetId);
    static EditRejection idCollision(std::string id);
    // A chain step (numbered from 1) runs a button that the edited deck does not hold.
    static EditRejection missingChainStep(std::size_t stepNumber, std::optional<std::string> targetId);
    static EditRejection deleteLastPage(std::optional<std::string> targetId);
    static EditRejection deleteNavPage(std::string_view pageName, std::optional<std::string> targetId);
    // A remaining chain runs the button being deleted.
    static EditRejection deleteChainStep(std::string_view buttonName, std::string_view chainName,
                                         std::optional<std::string> targetId);
    // The page or section being deleted holds a button that a remaining chain runs.
    static EditRejection deleteChainStepContainer(std::string_view containerName, std::string_view buttonName,
                                                  std::string_view chainName, std::optional<std::string> targetId);
    static EditRejection hideLastVisiblePage(std::optional<std::string> targetId);
    static EditRejection hideNavPage(std::string_view pageName, std::optional<std::string> targetId);
    static EditRejection saveFailed();
    static EditRejection editingUnavailable();

    // ---- On the wire

    // Rebuilds a rejection from the parts of a JSON-RPC error: nothing without a domain code or
    // when it names no code exactly; empty details give no target id. The error code is not
    // examined.
    static std::optional<EditRejection> fromRPCError(std::int64_t errorCode, std::optional<std::string_view> domainCode,
                                                     std::string message, std::optional<std::string> details);

    // ---- Text parts

    // What happened, " Nothing was changed. ", what to do next.
    static std::string compose(std::string_view first, std::string_view next);
    // The key between typographic double quotes.
    static std::string quoted(std::string_view key);

private:
    // The closing sentence of both chain-step texts.
    static constexpr std::string_view chainStepNextStep = " Remove it from that chain's Steps in the inspector first.";
};

// Has to stand before fromRPCError's body and the Record below, which use the codec on Code; a
// specialisation must be declared before the first use that would instantiate the template. This
// is one reason the function bodies come after the class.
template <>
struct codec::EnumTraits<EditRejection::Code> {
    static constexpr std::string_view typeName = "Code";
    // These texts are the contract with the phone. If one is renamed on one side only,
    // fromRPCError finds no code for it and returns nothing. The explicit std::string_view fixes
    // the element type: a bare literal would deduce const char*, and mixing both forms would stop
    // the array type from being deduced.
    static constexpr std::array cases = {
        std::pair{EditRejection::Code::targetMissing, std::string_view("target_missing")},
        std::pair{EditRejection::Code::unknownField, std::string_view("unknown_field")},
        std::pair{EditRejection::Code::readOnlyField, std::string_view("read_only_field")},
        std::pair{EditRejection::Code::invalidValue, std::string_view("invalid_value")},
        std::pair{EditRejection::Code::invalidDestination, std::string_view("invalid_destination")},
        std::pair{EditRejection::Code::injectedReadOnly, std::string_view("injected_read_only")},
        std::pair{EditRejection::Code::idCollision, std::string_view("id_collision")},
        std::pair{EditRejection::Code::deleteLastPage, std::string_view("delete_last_page")},
        std::pair{EditRejection::Code::deleteNavPage, std::string_view("delete_nav_page")},
        std::pair{EditRejection::Code::deleteChainStep, std::string_view("delete_chain_step")},
        std::pair{EditRejection::Code::hideLastVisiblePage, std::string_view("hide_last_visible_page")},
        std::pair{EditRejection::Code::hideNavPage, std::string_view("hide_nav_page")},
        std::pair{EditRejection::Code::checkFailed, std::string_view("check_failed")},
        std::pair{EditRejection::Code::saveFailed, std::string_view("save_failed")},
        std::pair{EditRejection::Code::editingUnavailable, std::string_view("editing_unavailable")},
    };
};

// The keys of the struct's own encoded form. They differ from the "domainCode" and "details" of
// the JSON-RPC error data, which fromRPCError receives already taken apart.
template <>
struct codec::Record<EditRejection> {
    static constexpr auto fields = codec::fields(codec::required("code", &EditRejection::code),
                                                 codec::required("message", &EditRejection::message),
                                                 codec::optional("targetId", &EditRejection::targetId));
};

// ---- Inline so that the protocol layer can use rejections without this library.

inline std::string EditRejection::compose(std::string_view first, std::string_view next) {
    std::string message(first);
    message += nothingChanged;
    message += next;
    return message;
}

// Adds only the quote marks. The key goes in as it is, without escaping or trimming, so an empty
// key gives an empty pair of quotes.
inline std::string EditRejection::quoted(std::string_view key) {
    std::string text = "\u201C";
    text += key;
    text += "\u201D";
    return text;
}

inline EditRejection EditRejection::invalidDestination(std::optional<std::string> targetId) {
    return {Code::invalidDestination,
            "The item can't go there. Nothing was changed. Pick a different spot and try again.", std::move(targetId)};
}

// The kind's raw codec text becomes part of the sentence, so renaming that text also changes what
// the user reads. The same holds for unknownField.
inline EditRejection EditRejection::targetMissing(EditItemKind kind, std::string id) {
    std::string first = "That " + std::string(codec::rawText(kind)) + " is no longer in the deck.";
    return {Code::targetMissing, compose(first, "Refresh the page and try again."), std::move(id)};
}

inline EditRejection EditRejection::injectedReadOnly(std::optional<std::string> targetId) {
    return {Code::injectedReadOnly,
            "This section comes from an integration and is read-only. Nothing was changed. Add and change items in "
            "your own sections instead.",
            std::move(targetId)};
}

// The key is wording only and is not kept as a field of its own; a receiver can learn which
// setting was refused only from the sentence.
inline EditRejection EditRejection::readOnlyField(std::string_view key, std::optional<std::string> targetId) {
    std::string first = quoted(key) + " can't be changed in the editor.";
    return {Code::readOnlyField, compose(first, "Change it in buttons.yaml on your computer instead."),
            std::move(targetId)};
}

// Points the user to an update because a setting unknown to this side can mean that the phone and
// the computer run different versions.
inline EditRejection EditRejection::unknownField(std::string_view key, EditItemKind kind,
                                                 std::optional<std::string> targetId) {
    std::string first = "This " + std::string(codec::rawText(kind)) + " has no setting called " + quoted(key) + ".";
    return {Code::unknownField, compose(first, "Update Corvane on your iPhone and your computer, then try again."),
            std::move(targetId)};
}

inline EditRejection EditRejection::checkFailed(std::optional<std::string> targetId) {
    return {Code::checkFailed,
            "The deck wouldn't load correctly after this edit. Nothing was changed. Try a different edit, or make "
            "this change in buttons.yaml on your computer.",
            std::move(targetId)};
}

inline EditRejection EditRejection::invalidValue(std::string_view key, std::optional<std::string> targetId) {
    std::string first = "That value doesn't work for " + quoted(key) + ".";
    return {Code::invalidValue, compose(first, "Check the value and try again."), std::move(targetId)};
}

// Shares invalidValue with the ordinary value refusal, so the phone needs no extra code for it.
// The parameter is unnamed because the text explains the underscore rule without repeating the
// name.
inline EditRejection EditRejection::reservedMetadataName(std::string_view, std::optional<std::string> targetId) {
    return {Code::invalidValue,
            "Metadata names starting with \u201C_\u201D are reserved for Corvane. Nothing was changed. Choose a name "
            "without the leading underscore.",
            std::move(targetId)};
}

// The id is that of the clashing item and is always set, like the one in targetMissing.
inline EditRejection EditRejection::idCollision(std::string id) {
    return {Code::idCollision,
            "A new item clashed with one already in the deck. Nothing was changed. Try adding the item again.",
            std::move(id)};
}

// Also reported as invalidValue, since the chain's list of steps is the value at fault. The number
// is printed as given, so a caller holding a zero-based index adds one first: index 2 is passed as
// 3 and reads "Step 3 runs a button that isn't in the deck."
inline EditRejection EditRejection::missingChainStep(std::size_t stepNumber, std::optional<std::string> targetId) {
    std::string first = "Step " + std::to_string(stepNumber) + " runs a button that isn't in the deck.";
    return {Code::invalidValue, compose(first, "Choose a button from the list."), std::move(targetId)};
}

// One of the texts without the "Nothing was changed." sentence, as are deleteNavPage and
// hideNavPage.
inline EditRejection EditRejection::deleteLastPage(std::optional<std::string> targetId) {
    return {Code::deleteLastPage, "Can't delete the last page. A deck needs at least one.", std::move(targetId)};
}

// The page name is put in without quotes, unlike the setting names that go through quoted().
inline EditRejection EditRejection::deleteNavPage(std::string_view pageName, std::optional<std::string> targetId) {
    return {Code::deleteNavPage, "Can't delete " + std::string(pageName) + ". The navigation bar opens it.",
            std::move(targetId)};
}

// The chain texts say what to do but carry no "Nothing was changed." sentence.
inline EditRejection EditRejection::deleteChainStep(std::string_view buttonName, std::string_view chainName,
                                                    std::optional<std::string> targetId) {
    // Button "Save" in chain "Morning" gives: Can't delete Save. The chain Morning runs it. Remove
    // it from that chain's Steps in the inspector first. The space before "Remove" comes from
    // chainStepNextStep itself.
    std::string message = "Can't delete " + std::string(buttonName) + ". The chain " + std::string(chainName) +
                          " runs it." + std::string(chainStepNextStep);
    return {Code::deleteChainStep, std::move(message), std::move(targetId)};
}

inline EditRejection EditRejection::deleteChainStepContainer(std::string_view containerName,
                                                             std::string_view buttonName, std::string_view chainName,
                                                             std::optional<std::string> targetId) {
    // Names both the container and the button, because the user asked to delete the container and
    // may not know which button inside it blocks that. The code stays deleteChainStep, so a
    // receiver handles both cases alike.
    std::string message = "Can't delete " + std::string(containerName) + ". Its button " + std::string(buttonName) +
                          " is a step in the chain " + std::string(chainName) + "." + std::string(chainStepNextStep);
    return {Code::deleteChainStep, std::move(message), std::move(targetId)};
}

// Differs from deleteLastPage in counting visible pages: a deck can hold further hidden pages and
// still be refused here.
inline EditRejection EditRejection::hideLastVisiblePage(std::optional<std::string> targetId) {
    return {Code::hideLastVisiblePage,
            "Can't hide the last visible page. A deck needs at least one. Nothing was changed. Show another page "
            "first.",
            std::move(targetId)};
}

inline EditRejection EditRejection::hideNavPage(std::string_view pageName, std::optional<std::string> targetId) {
    return {Code::hideNavPage, "Can't hide " + std::string(pageName) + ". The navigation bar opens it.",
            std::move(targetId)};
}

// Takes no target, because the failure concerns writing the whole deck and not one item.
inline EditRejection EditRejection::saveFailed() {
    return {Code::saveFailed,
            "Your computer couldn't save the deck. Nothing was changed. Make sure buttons.yaml on your computer can be "
            "saved, "
            "then try again.",
            std::nullopt};
}

// Refuses editing as such, whatever the operation was, so there is no item to name.
inline EditRejection EditRejection::editingUnavailable() {
    return {
        Code::editingUnavailable,
        "This computer doesn't allow editing from your iPhone. Nothing was changed. Edit buttons.yaml on your computer "
        "instead.",
        std::nullopt};
}

inline std::optional<EditRejection> EditRejection::fromRPCError(std::int64_t,
                                                                std::optional<std::string_view> domainCode,
                                                                std::string message,
                                                                std::optional<std::string> details) {
    // Without a domain code this is some other kind of error, and the caller has to handle it as
    // such. The check must come before the dereference in the next statement.
    if (!domainCode) return std::nullopt;
    // "hide_nav_page" gives Code::hideNavPage, while the C++ spelling "hideNavPage" gives nothing.
    // A code added by a newer sender is also dropped here and does not fall back to checkFailed.
    auto code = codec::enumFromRawText<Code>(*domainCode);
    if (!code) return std::nullopt;
    // Makes "no target" a single state, so callers need to test only whether targetId is set.
    if (details && details->empty()) details.reset();
    // The received sentence is kept word for word and not rebuilt from the code, so the phone
    // shows the sender's text with its names filled in.
    return EditRejection{*code, std::move(message), std::move(details)};
}

}  // namespace corvane

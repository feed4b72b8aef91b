#pragma once

// The phone side's rules for a pressed button: change the button's own state, handle the
// press on the device, or send it to the host. Also decides which buttons may run as steps of
// a chain. Pure functions; the host itself never routes presses this way.

#include "core/codec/EnumCoding.h"
#include "core/model/ButtonConfig.h"

#include <array>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace corvane::ButtonDispatch {

// A change the phone makes to the button itself, then reports with a button update.
enum class Mutation { toggle, incrementCounter, cycleForward };

// A press the phone handles on its own.
enum class LocalHandler { forgetPin, runShortcutOnDevice, scanBarcode, chain, dictation, speakdown, transcribe };

// Why a button may not run as a chain step.
enum class ChainStepRejection { opensModalUI, terminatesSession, nestedChain, leavesApp };

// The sentence shown to the user for a rejected step.
std::string_view message(ChainStepRejection rejection);

// Where a press goes: a client mutation, a local handler, or execution on the host.
struct Route {
    struct HostExecute {
        bool operator==(const HostExecute&) const = default;
    };

    std::variant<Mutation, LocalHandler, HostExecute> value = HostExecute{};

    // Same case and, for a mutation or handler, the same one.
    bool operator==(const Route&) const = default;

    static Route clientMutation(Mutation mutation) { return {mutation}; }
    static Route localHandler(LocalHandler handler) { return {handler}; }
    static Route hostExecute() { return {HostExecute{}}; }

    std::optional<Mutation> mutation() const;
    std::optional<LocalHandler> handler() const;
    bool isHostExecute() const { return std::holds_alternative<HostExecute>(value); }
};

// Decided by the button's resolved action; an absent or unknown action counts as inject.
Route route(const ButtonConfig& button);

// How the named button runs inside a chain, or why it can't.
std::expected<Route, ChainStepRejection> chainStep(const ButtonConfig& button);

}  // namespace corvane::ButtonDispatch

namespace corvane {

template <>
struct codec::EnumTraits<ButtonDispatch::Mutation> {
    static constexpr std::string_view typeName = "Mutation";
    static constexpr std::array cases = {
        std::pair{ButtonDispatch::Mutation::toggle, std::string_view("toggle")},
        std::pair{ButtonDispatch::Mutation::incrementCounter, std::string_view("incrementCounter")},
        std::pair{ButtonDispatch::Mutation::cycleForward, std::string_view("cycleForward")},
    };
};

template <>
struct codec::EnumTraits<ButtonDispatch::LocalHandler> {
    static constexpr std::string_view typeName = "LocalHandler";
    static constexpr std::array cases = {
        std::pair{ButtonDispatch::LocalHandler::forgetPin, std::string_view("forgetPin")},
        std::pair{ButtonDispatch::LocalHandler::runShortcutOnDevice, std::string_view("runShortcutOnDevice")},
        std::pair{ButtonDispatch::LocalHandler::scanBarcode, std::string_view("scanBarcode")},
        std::pair{ButtonDispatch::LocalHandler::chain, std::string_view("chain")},
        std::pair{ButtonDispatch::LocalHandler::dictation, std::string_view("dictation")},
        std::pair{ButtonDispatch::LocalHandler::speakdown, std::string_view("speakdown")},
        std::pair{ButtonDispatch::LocalHandler::transcribe, std::string_view("transcribe")},
    };
};

template <>
struct codec::EnumTraits<ButtonDispatch::ChainStepRejection> {
    static constexpr std::string_view typeName = "ChainStepRejection";
    static constexpr std::array cases = {
        std::pair{ButtonDispatch::ChainStepRejection::opensModalUI, std::string_view("opensModalUI")},
        std::pair{ButtonDispatch::ChainStepRejection::terminatesSession, std::string_view("terminatesSession")},
        std::pair{ButtonDispatch::ChainStepRejection::nestedChain, std::string_view("nestedChain")},
        std::pair{ButtonDispatch::ChainStepRejection::leavesApp, std::string_view("leavesApp")},
    };
};

}  // namespace corvane

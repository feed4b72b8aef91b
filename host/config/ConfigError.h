#pragma once

#include "core/editing/EditRejection.h"
#include "core/model/ResultDetail.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

// The one error of everything that locates, creates, decodes, validates or changes the deck
// file. Each case has a short message (menu, health check), a long description for users and
// a stable snake_case code that phones receive.
struct ConfigError {
    // The deck cannot be read, decoded or accepted; `text` says why. A file that cannot be
    // read or written at all (a folder at its path, no permission) is no fault of its text:
    // its description sends no one to check the syntax.
    struct ParseError {
        std::string text;
        bool isSyntax = true;
        bool operator==(const ParseError&) const = default;
    };
    struct UnsupportedVersion {
        std::int64_t version = 0;
        bool operator==(const UnsupportedVersion&) const = default;
    };
    struct DuplicateButtonIds {
        std::vector<std::string> ids;
        bool operator==(const DuplicateButtonIds&) const = default;
    };
    // The server port lies outside 1024...65535.
    struct InvalidPort {
        std::int64_t port = 0;
        bool operator==(const InvalidPort&) const = default;
    };
    // Creating the deck folder failed; carries the file system's own description.
    struct DirectoryCreationFailed {
        std::string underlyingDescription;
        bool operator==(const DirectoryCreationFailed&) const = default;
    };
    struct FileNotFound {
        bool operator==(const FileNotFound&) const = default;
    };
    // No page is visible.
    struct NoButtons {
        bool operator==(const NoButtons&) const = default;
    };
    // The deck editor refused a phone's change (a quick update or an edit): the refusal's own
    // code and sentence reach the phone, not a parse error.
    struct EditRefused {
        EditRejection rejection;
        bool operator==(const EditRefused&) const = default;
    };

    using Case = std::variant<ParseError, UnsupportedVersion, DuplicateButtonIds, InvalidPort, DirectoryCreationFailed,
                              FileNotFound, NoButtons, EditRefused>;

    // Short messages that carry free text are cut to this many user-perceived characters.
    static constexpr std::size_t shortMessageLength = 60;

    Case value;

    static ConfigError parseError(std::string text) { return {ParseError{std::move(text)}}; }
    // A parseError (so phones get its code) for a file that could not be used; `description`
    // names the file and the system's reason.
    static ConfigError fileFailure(std::string description) {
        return {ParseError{.text = std::move(description), .isSyntax = false}};
    }
    static ConfigError unsupportedVersion(std::int64_t version) { return {UnsupportedVersion{version}}; }
    static ConfigError duplicateButtonIds(std::vector<std::string> ids) { return {DuplicateButtonIds{std::move(ids)}}; }
    static ConfigError invalidPort(std::int64_t port) { return {InvalidPort{port}}; }
    static ConfigError directoryCreationFailed(std::string underlyingDescription) {
        return {DirectoryCreationFailed{std::move(underlyingDescription)}};
    }
    static ConfigError fileNotFound() { return {FileNotFound{}}; }
    static ConfigError noButtons() { return {NoButtons{}}; }
    static ConfigError editRefused(EditRejection rejection) { return {EditRefused{std::move(rejection)}}; }

    // The deck file the descriptions name: "~/.corvane/buttons.yaml" until the host opens
    // another file, then that file's path as it was given, written from "~" when it lies inside
    // `home`. Any thread.
    static void nameDeckFile(std::string_view path, std::string_view home);
    static std::string deckFileName();

    // For compact places; at most 60 characters.
    std::string shortMessage() const;
    // The sentence users read; the error's localized description.
    std::string errorDescription() const;
    std::string_view errorCode() const;
    // Code and description, as a phone receives them.
    ResultDetail resultDetail() const { return {std::string(errorCode()), errorDescription()}; }

    // The payload of case C, or nullptr for another case.
    template <class C>
    const C* as() const {
        return std::get_if<C>(&value);
    }

    bool operator==(const ConfigError&) const = default;
};

}  // namespace corvane

/*
 * Holds the wording of every deck error: each case of the variant is turned into a short message,
 * a full description or a code by its own std::visit. The descriptions also name the deck file,
 * whose display name is one process-wide string behind a mutex, set by nameDeckFile and read by
 * deckFileName. Until nameDeckFile runs, the default name is used. Free text passes through small
 * helpers that cut it to length or settle its final full stops before it is joined to fixed
 * wording.
 */
#include "host/config/ConfigError.h"

#include "core/codec/EnumCoding.h"
#include "core/model/Config.h"
#include "core/model/GraphemeText.h"
#include "host/platform/base/Overloaded.h"

#include <mutex>

namespace corvane {

namespace {

constexpr std::string_view defaultDeckFileName = "~/.corvane/buttons.yaml";

// The name may be touched only while the mutex is held; both accessors below lock it first.
struct NamedDeckFile {
    std::mutex mutex;
    std::string name{defaultDeckFileName};
};

// A function-local static is built on first use, thread-safely, so even a call made during static
// initialization finds the default name in place.
NamedDeckFile& namedDeckFile() {
    static NamedDeckFile named;
    return named;
}

// A sentence that ends in the text, with its own full stops dropped: "… try again." followed
// by ". Check …" would read "try again.. Check".
std::string withoutFinalStops(std::string text) {
    while (text.ends_with('.')) text.pop_back();
    return text;
}

// "denied" and "denied..." both become "denied."; an empty text becomes a lone full stop.
std::string endingWithOneStop(std::string text) { return withoutFinalStops(std::move(text)) + "."; }

std::string joined(const std::vector<std::string>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += ", ";
        text += ids[i];
    }
    return text;
}

// Counts user-perceived characters, not bytes, so no character is split. 60 characters pass
// unchanged; 61 become the first 57 plus the three dots, again 60.
std::string shortened(std::string text) {
    constexpr std::string_view ellipsis = "...";
    if (GraphemeText::characterCount(text) <= ConfigError::shortMessageLength) return text;
    return std::string(GraphemeText::prefix(text, ConfigError::shortMessageLength - ellipsis.size())) +
           std::string(ellipsis);
}

}  // namespace

void ConfigError::nameDeckFile(std::string_view path, std::string_view home) {
    std::string name(path);
    while (home.size() > 1 && home.ends_with('/')) home.remove_suffix(1);
    // The character after the prefix must be a slash or the end: with home "/home/u",
    // "/home/u/a.yaml" becomes "~/a.yaml", but "/home/user/a.yaml" stays as it is. An empty home
    // or "/" shortens nothing.
    if (home.size() > 1 && name.starts_with(home) && (name.size() == home.size() || name[home.size()] == '/')) {
        name = "~" + name.substr(home.size());
    }
    NamedDeckFile& named = namedDeckFile();
    const std::scoped_lock lock(named.mutex);
    named.name = std::move(name);
}

std::string ConfigError::deckFileName() {
    NamedDeckFile& named = namedDeckFile();
    const std::scoped_lock lock(named.mutex);
    // The copy is made while the lock is still held; a reference would let the caller read the
    // name during a later nameDeckFile.
    return named.name;
}

// Only the cases with free text need cutting. The longest number, 20 characters with its sign,
// brings the version message to 47 at most.
std::string ConfigError::shortMessage() const {
    return std::visit(
        Overloaded{
            [](const ParseError& error) { return shortened(error.text); },
            [](const UnsupportedVersion& error) {
                return "Unsupported config version " + std::to_string(error.version);
            },
            [](const DuplicateButtonIds& error) { return shortened("Duplicate button IDs: " + joined(error.ids)); },
            [](const InvalidPort& error) { return "Invalid port: " + std::to_string(error.port); },
            [](const DirectoryCreationFailed&) { return std::string("Can't create config directory"); },
            [](const FileNotFound&) { return std::string("Config file not found"); },
            [](const NoButtons&) { return std::string("No buttons configured"); },
            [](const EditRefused& error) { return shortened(error.rejection.message); },
        },
        value);
}

std::string ConfigError::errorDescription() const {
    return std::visit(
        Overloaded{
            [](const ParseError& error) {
                if (!error.isSyntax) return endingWithOneStop(error.text);
                // Both the reason and the file name lose their final stops, as fixed wording
                // supplies the punctuation: "bad indent." gives "Invalid YAML config: bad indent.
                // Check syntax at ~/.corvane/buttons.yaml."
                return "Invalid YAML config: " + withoutFinalStops(error.text) + ". Check syntax at " +
                       withoutFinalStops(deckFileName()) + ".";
            },
            [](const UnsupportedVersion& error) {
                return "Unsupported config version " + std::to_string(error.version) + ". Expected version " +
                       std::to_string(Config::supportedVersion) + ". Update your config file.";
            },
            [](const DuplicateButtonIds& error) {
                return "Duplicate button IDs found: " + joined(error.ids) + ". Each button must have a unique ID.";
            },
            [](const InvalidPort& error) {
                // The bounds are spelled out here, while ConfigLoadValidator checks against
                // constants of its own; a new range has to be entered in both.
                return "Invalid port number: " + std::to_string(error.port) + ". Port must be between 1024 and 65535.";
            },
            [](const DirectoryCreationFailed& error) {
                return endingWithOneStop("Failed to create config directory: " + error.underlyingDescription);
            },
            [](const FileNotFound&) {
                return "Config file not found at " + withoutFinalStops(deckFileName()) +
                       ". A default config has been created.";
            },
            [](const NoButtons&) {
                return "Config has no buttons defined. Add at least one button to " + endingWithOneStop(deckFileName());
            },
            [](const EditRefused& error) { return error.rejection.message; },
        },
        value);
}

// A refused edit passes on the code of its rejection; the other cases have fixed codes. File
// failures share the code of syntax errors, since both are a ParseError.
std::string_view ConfigError::errorCode() const {
    return std::visit(Overloaded{
                          [](const ParseError&) { return std::string_view("config_parse_error"); },
                          [](const UnsupportedVersion&) { return std::string_view("config_unsupported_version"); },
                          [](const DuplicateButtonIds&) { return std::string_view("config_duplicate_ids"); },
                          [](const InvalidPort&) { return std::string_view("config_invalid_port"); },
                          [](const DirectoryCreationFailed&) { return std::string_view("config_directory_failed"); },
                          [](const FileNotFound&) { return std::string_view("config_file_not_found"); },
                          [](const NoButtons&) { return std::string_view("config_no_buttons"); },
                          [](const EditRefused& error) { return codec::rawText(error.rejection.code); },
                      },
                      value);
}

}  // namespace corvane

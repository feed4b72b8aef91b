/*
 * Words the failures of the three stages a deck passes when it is loaded: parsing the YAML,
 * decoding it into a Config, and checking the structure of that Config. ConfigLoadValidator calls
 * one function per stage and stops at the first stage that fails. The first two return plain text,
 * which the validator wraps in a parse error; the third returns a ConfigError, because one fault
 * has a case of its own. Parse failures bring their own position, whereas decoding failures bring
 * only a coding path, which is followed through the parsed document to find a line. Nothing here
 * keeps state.
 */
#include "host/config/ConfigLoadMessages.h"

#include "host/platform/base/Overloaded.h"

#include <optional>
#include <variant>

namespace corvane::ConfigLoadMessages {

namespace {

std::string at(const std::optional<yaml::Mark>& mark) {
    const yaml::Mark where = mark.value_or(yaml::Mark{});
    return " at line " + std::to_string(where.line) + ", column " + std::to_string(where.column) + ": ";
}

// Names the repeated keys when the error lists them, as in "Duplicate keys in YAML: 'id',
// 'label'"; with no names to show, the count has to do.
std::string duplicateKeys(const yaml::YAMLError& error) {
    if (error.duplicateScalarKeys.empty()) {
        return "Duplicate keys found in YAML mapping (found " + std::to_string(error.duplicateCount) + " duplicates)";
    }
    std::string text = "Duplicate keys in YAML: ";
    for (std::size_t i = 0; i < error.duplicateScalarKeys.size(); ++i) {
        if (i > 0) text += ", ";
        text += "'" + error.duplicateScalarKeys[i] + "'";
    }
    return text;
}

std::string humanizeCodingPath(const codec::CodingPath& path) {
    std::string text;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) text += " \u2192 ";
        // Indexes count from 0 but are shown from 1, so index 0 reads "#1". The test is whether
        // the step has an index, not whether it is nonzero.
        text += path[i].index ? "#" + std::to_string(*path[i].index + 1) : path[i].name;
    }
    return text;
}

std::string pathOrRoot(const codec::CodingPath& path, const char* root) {
    return path.empty() ? root : humanizeCodingPath(path);
}

std::string humanizeTypeName(codec::ExpectedType type) {
    switch (type) {
        case codec::ExpectedType::Mapping: return "a YAML mapping (key: value block)";
        case codec::ExpectedType::Sequence: return "a YAML list";
        default: return codec::plainName(type);
    }
}

// Applies only where a mapping was expected and the last step of the path is the key "group", not
// a list index. In other cases the result is empty, so the caller can append it unconditionally.
std::string indentationHint(const codec::CodingPath& path, codec::ExpectedType expected) {
    if (expected == codec::ExpectedType::Mapping && !path.empty() && !path.back().index &&
        path.back().name == "group") {
        return ". Check that label/buttons are indented under 'group:' (2 extra spaces)";
    }
    return {};
}

// A missing type equals neither enumerator, so the answer is then false.
bool isCollection(std::optional<codec::ExpectedType> type) {
    return type == codec::ExpectedType::Mapping || type == codec::ExpectedType::Sequence;
}

// A mapping or list left empty is worded as the wrong type: it is what a block looks like
// whose keys lost their indentation ("group:" followed by the group's keys at its own level).
codec::DecodingError::Kind wordedKind(const codec::DecodingError& error) {
    // Only the choice of sentence changes, not the error itself. It matters because the
    // indentation hint is added in the wrong-type branch alone: an empty "group:" would otherwise
    // be reported without it.
    if (error.kind == codec::DecodingError::Kind::ValueNotFound && isCollection(error.expected)) {
        return codec::DecodingError::Kind::TypeMismatch;
    }
    return error.kind;
}

// `approximate` is set when the mark belongs to a neighbour of the failing value, which turns
// "line" into "near line".
struct Location {
    yaml::Mark mark;
    bool approximate = false;
};

// Follows the coding path through the document's nodes to the failing value.
std::optional<Location> locate(const yaml::Document& document, const codec::CodingPath& path) {
    if (!document.hasDocument()) return std::nullopt;
    const yaml::Node* node = &document.root().resolved();
    for (const codec::CodingKey& key : path) {
        if (key.index) {
            // An empty list has no element whose line could stand in, so no location is given.
            if (!node->isSequence() || node->items().empty()) return std::nullopt;
            const auto items = node->items();
            // Index 3 in a list of three lands on the third element. The rest of the path is
            // dropped, as there is no node to follow it into.
            if (*key.index >= items.size()) return Location{items.back()->resolved().start(), true};
            node = &items[*key.index]->resolved();
        } else {
            if (!node->isMapping()) return std::nullopt;
            const yaml::Node* value = node->find(key.name);
            // A key that is not there ends the search without a location; the line of the
            // enclosing mapping is not used in its place.
            if (value == nullptr) return std::nullopt;
            node = &value->resolved();
        }
    }
    // An empty path never enters the loop and yields the start of the root.
    return Location{node->start(), false};
}

std::string decorateWithLocation(std::string message, const yaml::Document& document, const codec::CodingPath& path) {
    const std::optional<Location> location = locate(document, path);
    if (!location) return message;
    return message + " (" + (location->approximate ? "near line" : "line") + " " + std::to_string(location->mark.line) +
           ")";
}

}  // namespace

std::string yamlError(const yaml::YAMLError& error) {
    using Kind = yaml::YAMLError::Kind;
    switch (error.kind) {
        case Kind::Reader:
            // Reader errors are placed by offset, not by line and column, and the offset itself
            // may be absent.
            if (error.offset)
                return "YAML reading error at offset " + std::to_string(*error.offset) + ": " + error.problem;
            return "YAML reading error: " + error.problem;
        case Kind::Scanner: return "YAML syntax error" + at(error.problemMark) + error.problem;
        case Kind::Parser: return "YAML structure error" + at(error.problemMark) + error.problem;
        case Kind::Composer: return "YAML composition error" + at(error.problemMark) + error.problem;
        case Kind::Writer: return "YAML writer error: " + error.problem;
        case Kind::Emitter: return "YAML emitter error: " + error.problem;
        case Kind::Representer: return "YAML representer error: " + error.problem;
        case Kind::Decoding: return "YAML data could not be decoded using encoding: " + error.encoding;
        case Kind::DuplicateKeys: return duplicateKeys(error);
        case Kind::Unspecified: return "YAML error occurred";
        case Kind::Memory: return "YAML memory error occurred";
    }
    // Reached only by a value outside the enumerators above. With no default label, a compiler
    // that checks enum switches can point out a newly added kind.
    return "YAML error occurred";
}

std::string decodingError(const codec::DecodingError& error, const yaml::Document& document) {
    using Kind = codec::DecodingError::Kind;
    const codec::CodingPath& path = error.codingPath;
    std::string message;
    switch (wordedKind(error)) {
        case Kind::TypeMismatch: {
            const auto expected = error.expected.value_or(codec::ExpectedType::String);
            message = "Invalid type for " + pathOrRoot(path, "root") + ": expected " + humanizeTypeName(expected) +
                      indentationHint(path, expected);
            break;
        }
        case Kind::ValueNotFound:
            // The plain type name is enough here, because wordedKind has already sent missing
            // mappings and lists to the branch above.
            message = "Missing value for " + pathOrRoot(path, "root") + ": expected " +
                      codec::plainName(error.expected.value_or(codec::ExpectedType::String));
            break;
        case Kind::KeyNotFound:
            // The absent key is named separately from the path, so the line added below is that of
            // the value the path leads to.
            message = "Missing required field '" + error.key + "' at " + pathOrRoot(path, "root level");
            break;
        case Kind::DataCorrupted:
            message = "Invalid data" + (path.empty() ? std::string() : " at " + humanizeCodingPath(path)) + ": " +
                      error.description;
            break;
    }
    return decorateWithLocation(std::move(message), document, path);
}

// Only a repeated button id gets its own case, and so the code "config_duplicate_ids"; the other
// faults become parse errors. The visit finishes before the function returns, so the lambdas may
// hold `config` by reference.
ConfigError validationError(const ConfigValidationError& error, const Config& config) {
    using E = ConfigValidationError;
    return std::visit(
        Overloaded{
            [](const E::EmptyPageId& fault) {
                // The id is the very thing missing, so the page is identified by its label, if it
                // has one.
                return ConfigError::parseError("Page '" + fault.pageLabel.value_or("(unlabeled)") +
                                               "' is missing a required 'id' field");
            },
            [](const E::DuplicatePageId& fault) {
                return ConfigError::parseError("Duplicate page id '" + fault.pageId +
                                               "'. Each page must have a unique id.");
            },
            [](const E::EmptyGroupId& fault) {
                return ConfigError::parseError("Group in page '" + fault.pageId + "' is missing a required 'id' field");
            },
            [](const E::DuplicateGroupId& fault) {
                return ConfigError::parseError("Duplicate group id '" + fault.groupId +
                                               "'. Each group must have a unique id.");
            },
            [](const E::EmptyButtonId& fault) {
                return ConfigError::parseError("Button in page '" + fault.pageId +
                                               "' is missing a required 'id' field");
            },
            [](const E::DuplicateButtonId& fault) { return ConfigError::duplicateButtonIds({fault.buttonId}); },
            [&config](const E::NavPageMissing& fault) {
                return ConfigError::parseError("Nav item '" + fault.navItemId +
                                               "' uses 'behavior: page' but is missing a 'page:' value. Set 'page:' "
                                               "to one of: " +
                                               pageIdList(config) + ".");
            },
            [&config](const E::NavPageNotFound& fault) {
                return ConfigError::parseError(
                    "Nav item '" + fault.navItemId + "' references page '" + fault.pageId +
                    "', which does not exist in 'pages:'. Use one of: " + pageIdList(config) + ".");
            },
        },
        error.value);
}

std::string pageIdList(const Config& config) {
    constexpr std::size_t listed = 10;
    std::string text;
    for (std::size_t i = 0; i < config.pages.size() && i < listed; ++i) {
        if (i > 0) text += ", ";
        text += "'" + config.pages[i].id + "'";
    }
    // Exactly ten pages are listed in full with no total; from eleven on, the tail tells how many
    // there are. A deck without pages gives an empty text.
    if (config.pages.size() > listed) {
        text += ", \u2026 (" + std::to_string(config.pages.size()) + " pages total)";
    }
    return text;
}

}  // namespace corvane::ConfigLoadMessages

#pragma once

#include "core/codec/DecodingError.h"
#include "core/codec/Record.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One issue of the beads tracker as its "bd" tool and its issue file write it in JSON, with
// snake_case keys ("issue_type", "depends_on_id"); keys written in camelCase are read too,
// other keys are ignored.
struct BeadsIssue {
    struct Dependency {
        // The dependent issue.
        std::string issueId;
        // The issue it waits for.
        std::string dependsOnId;
    };

    std::string id;
    std::string title;
    std::optional<std::string> description;
    std::string status;
    std::int64_t priority = 0;
    std::string issueType;
    std::optional<std::string> owner;
    std::optional<std::string> notes;
    std::optional<std::string> design;
    std::optional<std::vector<Dependency>> dependencies;
    std::optional<std::int64_t> dependencyCount;

    // Decodes one JSON document: a BeadsIssue, or a std::vector of them. A missing required
    // key or a value of the wrong type anywhere fails the whole document.
    template <class Document>
    static std::expected<Document, codec::DecodingError> decode(std::string_view json);
};

// A JSON key in snake_case as the issue's records name it: the underscore-separated words
// joined with each one after the first capitalised ("depends_on_id" → "dependsOnId");
// leading and trailing underscores stay, a key without inner underscores stays as it is.
std::string camelCaseKey(std::string_view snakeCaseKey);

template <>
struct codec::Record<BeadsIssue::Dependency> {
    using T = BeadsIssue::Dependency;
    static constexpr auto fields =
        codec::fields(codec::required("issueId", &T::issueId), codec::required("dependsOnId", &T::dependsOnId));
};

template <>
struct codec::Record<BeadsIssue> {
    using T = BeadsIssue;
    static constexpr auto fields = codec::fields(
        codec::required("id", &T::id), codec::required("title", &T::title),
        codec::optional("description", &T::description), codec::required("status", &T::status),
        codec::required("priority", &T::priority), codec::required("issueType", &T::issueType),
        codec::optional("owner", &T::owner), codec::optional("notes", &T::notes), codec::optional("design", &T::design),
        codec::optional("dependencies", &T::dependencies), codec::optional("dependencyCount", &T::dependencyCount));
};

extern template std::expected<BeadsIssue, codec::DecodingError> BeadsIssue::decode(std::string_view);
extern template std::expected<std::vector<BeadsIssue>, codec::DecodingError> BeadsIssue::decode(std::string_view);

}  // namespace corvane

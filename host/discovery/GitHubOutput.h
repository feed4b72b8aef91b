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

// The JSON documents that the GitHub command-line tool prints for the GitHub provider
// ("--json" and "--format json" output): only the keys asked for, decoded by their exact
// names. Required keys must be present and not null; optional ones may be missing or null.
// Timestamps stay text.
struct GitHubOutput {
    struct GHOwner {
        std::string login;
    };

    // "repo view --json nameWithOwner,owner"
    struct GHRepo {
        std::string nameWithOwner;
        GHOwner owner;
    };

    // One element of "run list --json databaseId,displayTitle,status,conclusion,headBranch,
    // event,createdAt,url".
    struct GHRun {
        std::int64_t databaseId = 0;
        std::string displayTitle;
        std::string status;
        std::optional<std::string> conclusion;
        std::optional<std::string> headBranch;
        std::optional<std::string> event;
        std::string createdAt;
        std::optional<std::string> url;
    };

    struct GHLabel {
        std::string name;
        std::string color;
    };

    struct GHUser {
        std::string login;
    };

    // One element of "issue list --json number,title,labels,assignees,…,url,state"; the
    // open-issue list asks for createdAt, the closed-issue list for closedAt.
    struct GHIssue {
        std::int64_t number = 0;
        std::string title;
        std::vector<GHLabel> labels;
        std::vector<GHUser> assignees;
        std::optional<std::string> createdAt;
        std::optional<std::string> closedAt;
        std::optional<std::string> url;
        std::string state;
    };

    struct GHProjectItem {
        std::string title;
        std::optional<std::string> status;
        std::optional<std::string> type;
    };

    // "project item-list <number> --owner <login> --format json"
    struct GHProjectResponse {
        std::vector<GHProjectItem> items;
    };

    // Decodes one command's whole standard output (UTF-8) as a `Document`: one of the
    // records, or a std::vector of them for the list commands. Invalid JSON, a missing or
    // null required key, or a value of the wrong type anywhere fails the whole document.
    template <class Document>
    static std::expected<Document, codec::DecodingError> decode(std::string_view output);
};

template <>
struct codec::Record<GitHubOutput::GHOwner> {
    using T = GitHubOutput::GHOwner;
    static constexpr auto fields = codec::fields(codec::required("login", &T::login));
};

template <>
struct codec::Record<GitHubOutput::GHRepo> {
    using T = GitHubOutput::GHRepo;
    static constexpr auto fields =
        codec::fields(codec::required("nameWithOwner", &T::nameWithOwner), codec::required("owner", &T::owner));
};

template <>
struct codec::Record<GitHubOutput::GHRun> {
    using T = GitHubOutput::GHRun;
    static constexpr auto fields =
        codec::fields(codec::required("databaseId", &T::databaseId), codec::required("displayTitle", &T::displayTitle),
                      codec::required("status", &T::status), codec::optional("conclusion", &T::conclusion),
                      codec::optional("headBranch", &T::headBranch), codec::optional("event", &T::event),
                      codec::required("createdAt", &T::createdAt), codec::optional("url", &T::url));
};

template <>
struct codec::Record<GitHubOutput::GHLabel> {
    using T = GitHubOutput::GHLabel;
    static constexpr auto fields =
        codec::fields(codec::required("name", &T::name), codec::required("color", &T::color));
};

template <>
struct codec::Record<GitHubOutput::GHUser> {
    using T = GitHubOutput::GHUser;
    static constexpr auto fields = codec::fields(codec::required("login", &T::login));
};

template <>
struct codec::Record<GitHubOutput::GHIssue> {
    using T = GitHubOutput::GHIssue;
    static constexpr auto fields =
        codec::fields(codec::required("number", &T::number), codec::required("title", &T::title),
                      codec::required("labels", &T::labels), codec::required("assignees", &T::assignees),
                      codec::optional("createdAt", &T::createdAt), codec::optional("closedAt", &T::closedAt),
                      codec::optional("url", &T::url), codec::required("state", &T::state));
};

template <>
struct codec::Record<GitHubOutput::GHProjectItem> {
    using T = GitHubOutput::GHProjectItem;
    static constexpr auto fields = codec::fields(
        codec::required("title", &T::title), codec::optional("status", &T::status), codec::optional("type", &T::type));
};

template <>
struct codec::Record<GitHubOutput::GHProjectResponse> {
    using T = GitHubOutput::GHProjectResponse;
    static constexpr auto fields = codec::fields(codec::required("items", &T::items));
};

extern template std::expected<GitHubOutput::GHRepo, codec::DecodingError> GitHubOutput::decode(std::string_view);
extern template std::expected<std::vector<GitHubOutput::GHRun>, codec::DecodingError> GitHubOutput::decode(
    std::string_view);
extern template std::expected<std::vector<GitHubOutput::GHIssue>, codec::DecodingError> GitHubOutput::decode(
    std::string_view);
extern template std::expected<GitHubOutput::GHProjectResponse, codec::DecodingError> GitHubOutput::decode(
    std::string_view);

}  // namespace corvane

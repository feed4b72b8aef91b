/*
 * Decodes gh's JSON output by handing it to ProviderJSON, which only this source file has to
 * include.
 */
#include "host/discovery/GitHubOutput.h"

#include "host/discovery/ProviderJSON.h"

namespace corvane {

template <class Document>
std::expected<Document, codec::DecodingError> GitHubOutput::decode(std::string_view output) {
    return ProviderJSON::decode<Document>(output);
}

// The template body is visible only here, so a new Document type needs a line here as well as its
// extern declaration in the header.
template std::expected<GitHubOutput::GHRepo, codec::DecodingError> GitHubOutput::decode(std::string_view);
template std::expected<std::vector<GitHubOutput::GHRun>, codec::DecodingError> GitHubOutput::decode(std::string_view);
template std::expected<std::vector<GitHubOutput::GHIssue>, codec::DecodingError> GitHubOutput::decode(std::string_view);
template std::expected<GitHubOutput::GHProjectResponse, codec::DecodingError> GitHubOutput::decode(std::string_view);

}  // namespace corvane

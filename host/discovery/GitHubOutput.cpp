#include "host/discovery/GitHubOutput.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"

namespace corvane {

template <class Document>
std::expected<Document, codec::DecodingError> GitHubOutput::decode(std::string_view output) {
    auto value = parseJSON(output);
    if (!value) {
        return std::unexpected(
            codec::DecodingError::dataCorrupted({}, "The given data was not valid JSON: " + value.error().message +
                                                        " at byte " + std::to_string(value.error().offset)));
    }
    return codec::decodeJSON<Document>(*value);
}

template std::expected<GitHubOutput::GHRepo, codec::DecodingError> GitHubOutput::decode(std::string_view);
template std::expected<std::vector<GitHubOutput::GHRun>, codec::DecodingError> GitHubOutput::decode(std::string_view);
template std::expected<std::vector<GitHubOutput::GHIssue>, codec::DecodingError> GitHubOutput::decode(std::string_view);
template std::expected<GitHubOutput::GHProjectResponse, codec::DecodingError> GitHubOutput::decode(std::string_view);

}  // namespace corvane

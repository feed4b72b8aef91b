#pragma once

#include <string>

namespace corvane {

// Why the AI service gave no answer. The cases are the press errors of the same names, which
// the AI action raises with the same payload.
struct AIServiceError {
    enum class Case {
        // `text`: the button's id.
        aiMissingPrompt,
        // `text`: what failed in choosing or asking the model.
        aiProviderError,
        // `text`: the capture error's description.
        aiScreenCaptureFailed,
        // `text`: the button's id.
        aiNoSelection,
    };

    Case kind = Case::aiProviderError;
    std::string text;

    bool operator==(const AIServiceError&) const = default;

    static AIServiceError aiMissingPrompt(std::string id) { return {Case::aiMissingPrompt, std::move(id)}; }
    static AIServiceError aiProviderError(std::string what) { return {Case::aiProviderError, std::move(what)}; }
    static AIServiceError aiScreenCaptureFailed(std::string description) {
        return {Case::aiScreenCaptureFailed, std::move(description)};
    }
    static AIServiceError aiNoSelection(std::string id) { return {Case::aiNoSelection, std::move(id)}; }
};

}  // namespace corvane

#pragma once

#include "host/external/TTSProvider.h"

#include <vector>

namespace corvane {

// A speech provider for tests of the services that speak: it records every speech it is asked
// for and ends it at once, with the result the test set (success until told otherwise).
class SimulatedTTSProvider final : public TTSProvider {
public:
    struct Speech {
        std::string text;
        std::optional<std::string> voice;
        std::optional<double> speed;

        bool operator==(const Speech&) const = default;
    };

    explicit SimulatedTTSProvider(std::string name = "System TTS") : name_(std::move(name)) {}

    std::string_view name() const override { return name_; }
    QCoro::Task<TTSResult> speak(std::string text, std::optional<std::string> voice,
                                 std::optional<double> speed) const override {
        spoken_.push_back({std::move(text), std::move(voice), speed});
        co_return result_;
    }

    // The result of the speeches that follow.
    void setResult(TTSResult result) { result_ = std::move(result); }
    const std::vector<Speech>& spoken() const { return spoken_; }

private:
    std::string name_;
    TTSResult result_;
    mutable std::vector<Speech> spoken_;
};

}  // namespace corvane

#pragma once

#include "host/editor/ConfigMutationService.h"
#include "host/server/PhoneLinkCollaborators.h"

namespace corvane {

// The deck editor's quick check of a button update, as the server makes it before it accepts
// the update.
class ServerButtonUpdateChecks final : public ButtonUpdateValidating {
public:
    explicit ServerButtonUpdateChecks(const ConfigMutationService& mutationService)
        : mutationService_(mutationService) {}

    std::optional<ButtonUpdateRejection> validateButtonUpdate(const std::string& buttonId,
                                                              const ButtonUpdate& updates) const override {
        const std::optional<ConfigMutationRejection> rejection =
            mutationService_.validateButtonUpdate(buttonId, updates);
        if (!rejection) return std::nullopt;
        return ButtonUpdateRejection{std::string(rejection->code()), std::string(rejection->message())};
    }

private:
    const ConfigMutationService& mutationService_;
};

}  // namespace corvane

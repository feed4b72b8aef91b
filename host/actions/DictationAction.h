#pragma once

#include "core/model/ButtonConfig.h"
#include "core/model/InjectionConfig.h"
#include "host/actions/InjectionError.h"
#include "host/actions/PromptReplacement.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace corvane {

class TextInjector;

// Puts the text a phone transcribed into the front application: inside the button's prompt
// when it has one, else pasted as it is.
class DictationAction {
public:
    // The replacement that carries the transcript.
    static constexpr const char* transcriptKey = "__dictation__";

    explicit DictationAction(TextInjector& injector) : injector_(injector) {}

    QCoro::Task<ActionOutcome> executeDictation(ButtonConfig button, InjectionConfig injection,
                                                std::optional<PromptReplacement::Replacements> replacements);

private:
    TextInjector& injector_;
};

}  // namespace corvane

/*
 * Limits the image quality to its range and strips access keys from a copy of the settings.
 */
#include "core/model/AIConfig.h"

namespace corvane {

double AILLMConfig::resolvedImageJpegQuality() const {
    double quality = imageJpegQuality.value_or(defaultImageJpegQuality);
    if (quality <= minImageJpegQuality) quality = minImageJpegQuality;
    if (quality > maxImageJpegQuality) quality = maxImageJpegQuality;
    return quality;
}

AIConfig AIConfig::withoutSecrets() const {
    AIConfig copy = *this;
    copy.llm.apiKey.reset();
    // An absent tts stays absent; no speech block is created.
    if (copy.tts) copy.tts->apiKey.reset();
    return copy;
}

}  // namespace corvane

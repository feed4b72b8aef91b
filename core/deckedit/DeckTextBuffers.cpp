#include "core/deckedit/DeckTextBuffers.h"

#include <mutex>
#include <optional>
#include <utility>

namespace corvane {

namespace {

std::mutex keptBufferLock;
// Constructed on first use and never destroyed: texts can be let go while the program ends.
std::optional<std::string>& keptBuffer() {
    static auto* buffer = new std::optional<std::string>();
    return *buffer;
}

void keepBuffer(std::string* text) {
    std::unique_ptr<std::string> owned(text);
    if (owned->capacity() < DeckTextBuffers::keptFrom) return;
    owned->clear();
    const std::scoped_lock lock(keptBufferLock);
    // A larger buffer fits more decks; the smaller one goes.
    std::optional<std::string>& kept = keptBuffer();
    if (!kept || kept->capacity() < owned->capacity()) kept = std::move(*owned);
}

}  // namespace

std::string DeckTextBuffers::take() {
    const std::scoped_lock lock(keptBufferLock);
    std::optional<std::string>& kept = keptBuffer();
    if (!kept) return {};
    std::string buffer = std::move(*kept);
    kept.reset();
    return buffer;
}

void DeckTextBuffers::release() {
    std::optional<std::string> released;
    const std::scoped_lock lock(keptBufferLock);
    released.swap(keptBuffer());
}

std::shared_ptr<const std::string> DeckTextBuffers::share(std::string text) {
    return {new std::string(std::move(text)), [](const std::string* shared) {
                // Only this deleter sees the text once its last holder has let go.
                keepBuffer(const_cast<std::string*>(shared));
            }};
}

}  // namespace corvane

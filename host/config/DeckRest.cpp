#include "host/config/DeckRest.h"

#include "core/deckedit/DeckTextBuffers.h"
#include "host/config/DeckFile.h"
#include "host/platform/process/FreeHeap.h"

namespace corvane {

void DeckRest::changeEnded() {
    tidying_ = clock_.schedule(rest, [this] { tidy(); });
}

QCoro::Task<> DeckRest::tidy() {
    auto joining = deckFile_.joinKeptText();
    if (!co_await std::move(joining)) co_return;
    // The buffer kept for the next edit's text goes too.
    DeckTextBuffers::release();
    returnFreeHeapToSystem();
}

}  // namespace corvane

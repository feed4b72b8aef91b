#pragma once

#include "host/platform/time/Clock.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace corvane {

class DeckFile;

// Tidies what the deck's changes leave behind once they rest. An edit, a load or an outside
// save of a large deck frees the text it replaced and what it made to check the new one, several
// MB that the C library keeps for the process; and edits leave the kept text in more and more
// pieces. Changes in a row reuse that memory: given back after each, the next would fault it in
// again page by page. So once no change has ended for `rest`, a kept text of many pieces is
// joined again (see DeckFile::joinKeptText()) and the heaps' free memory goes back to the system,
// so that the host at rest holds no more than the deck it keeps.
class DeckRest {
public:
    static constexpr std::chrono::milliseconds rest{500};

    DeckRest(DeckFile& deckFile, Clock& clock) : deckFile_(deckFile), clock_(clock) {}

    // A change of the deck file ended: the tidying waits until none has for `rest`.
    void changeEnded();

private:
    QCoro::Task<> tidy();

    DeckFile& deckFile_;
    Clock& clock_;
    std::unique_ptr<ScheduledCall> tidying_;
};

}  // namespace corvane

#include "host/actions/KeyboardLane.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QTextBoundaryFinder>

namespace corvane {

KeyboardLane::Turn::~Turn() {
    if (lane_) lane_->passTurn();
}

KeyboardLane::KeyboardLane(KeyEvents& keys) : keys_(keys) {
    worker_.setMaxThreadCount(1);
    worker_.setExpiryTimeout(-1);
}

KeyboardLane::~KeyboardLane() {
    stopping_ = true;
    worker_.waitForDone();
}

void KeyboardLane::passTurn() {
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    // The next press resumes from the event loop, not inside the one ending its turn; the lane
    // stays busy meanwhile so that no newcomer slips in ahead.
    const std::coroutine_handle<> next = waiting_.front();
    waiting_.pop_front();
    QMetaObject::invokeMethod(
        &context_, [next] { next.resume(); }, Qt::QueuedConnection);
}

// The jobs are made before they are awaited: GCC 12 destroys a capturing lambda twice when it
// is a temporary inside a co_await expression.

template <class Job>
auto KeyboardLane::onWorker(Job job) {
    ++workerJobs_;
    return QtConcurrent::run(&worker_, [this, job = std::move(job)] {
        auto result = job();
        --workerJobs_;
        return result;
    });
}

QCoro::Task<bool> KeyboardLane::postKey(const Turn&, KeyCombination combination) {
    // Events still queued on the worker leave first. A press holding its turn waits for its own
    // jobs, so there are none; the order of the keys does not rest on that.
    if (workerJobs_ == 0 && keys_.postsKeyWithoutBlocking(combination))
        co_return co_await keys_.postKeyWithoutBlocking(combination);
    QFuture<bool> posted = onWorker([this, combination] { return keys_.postKey(combination); });
    co_return co_await posted;
}

QCoro::Task<KeyboardLane::Typing> KeyboardLane::type(const Turn&, QStringList characters) {
    // A short text that the route can type without blocking leaves from here: handing it to
    // the worker and back costs more than typing it.
    if (workerJobs_ == 0 && keys_.typesWithoutBlocking(characters)) {
        const qsizetype typed = co_await keys_.typeCharactersWithoutBlocking(characters);
        const bool complete = typed == characters.size();
        co_return Typing{.typed = typed, .complete = complete, .failure = complete ? "" : keys_.failureDetail()};
    }
    QFuture<Typing> typed = onWorker([this, characters = std::move(characters)] {
        // In runs, so that a host that is stopping stops typing soon.
        constexpr qsizetype runLength = 64;
        Typing typing;
        keys_.beginText(characters);
        for (qsizetype start = 0; start < characters.size() && !stopping_; start += runLength) {
            const QStringList part = characters.mid(start, runLength);
            const qsizetype done = keys_.typeCharacters(part);
            typing.typed += done;
            if (done != part.size()) break;
        }
        keys_.endText();
        typing.complete = typing.typed == characters.size();
        if (!typing.complete) typing.failure = keys_.failureDetail();
        return typing;
    });
    co_return co_await typed;
}

QStringList KeyboardLane::characters(const QString& text) {
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        characters.push_back(text.mid(start, end - start));
        start = end;
    }
    return characters;
}

}  // namespace corvane

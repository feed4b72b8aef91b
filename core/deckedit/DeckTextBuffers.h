#pragma once

#include <memory>
#include <string>

namespace corvane {

// The memory of deck texts, used again from one edit to the next. An edit of a large deck
// writes a whole new text, and filling memory the process has never touched costs its page
// faults, several times the copy itself; so the buffer of the text an edit replaced, once no
// one holds that text any more, is the one the next edit's text is written into. One buffer is
// kept, and only one of a large deck. Thread safe: the last holder of a text may be any thread.
class DeckTextBuffers {
public:
    // Texts from this size on give their buffers back.
    static constexpr std::size_t keptFrom = 256 * 1024;

    // An empty string with the kept buffer when there is one (then its capacity is that of the
    // text the buffer held), else a new empty string.
    static std::string take();
    // `text`, shared; once its last holder lets go, its buffer is kept for take().
    static std::shared_ptr<const std::string> share(std::string text);
    // Lets the kept buffer go: when edits rest, the memory is worth more than the next edit's
    // page faults.
    static void release();
};

}  // namespace corvane

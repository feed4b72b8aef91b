#pragma once

#include <functional>

namespace corvane {

// What the one who asked for a change of the deck hears of it: told in the change's turn, once
// the change is lasting (or refused), so that nothing of a later change reaches any phone
// before it. It sends the answer and then, for a change that other phones hear of by a message
// of its own (a button's or a group's new state), that publication.
template <class Outcome>
using ChangeReply = std::function<void(const Outcome& outcome)>;

}  // namespace corvane

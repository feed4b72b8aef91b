#pragma once

#include <qcoro/qcorotask.h>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace corvane {

// The desktop's current selection (the X11 PRIMARY selection: the text last selected in any
// program). Used from the main thread.
class PrimarySelection {
public:
    virtual ~PrimarySelection() = default;

    // Whether it tells which process holds the selection (X11 does, Wayland does not); where
    // it does not, the process asked for is not looked at.
    virtual bool tellsHolder() const { return true; }

    // The selected text when the given process holds the selection, from the asking to the
    // answer. Absent when another program or nobody holds it (it is then not even asked
    // for), when it offers no text, or when its holder does not answer in time. The object
    // must outlive the returned task.
    virtual QCoro::Task<std::optional<QString>> textHeldBy(std::int64_t processId) = 0;
};

}  // namespace corvane

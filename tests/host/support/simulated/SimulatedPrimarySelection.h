#pragma once

#include "host/platform/clipboard/PrimarySelection.h"

#include <vector>

namespace corvane {

// A selection set by the test, held by a process of its choosing. Records every time the
// text is handed out.
class SimulatedPrimarySelection final : public PrimarySelection {
public:
    QCoro::Task<std::optional<QString>> textHeldBy(std::int64_t processId) override;
    bool tellsHolder() const override { return tellsHolder_; }
    // As on Wayland: the holder is not told, and any asker reads the selection.
    void setTellsHolder(bool tells) { tellsHolder_ = tells; }

    void select(std::int64_t holder, QString text);
    void clear() { holder_.reset(); }

    // How often the text went to an asker.
    int reads() const { return reads_; }

private:
    std::optional<std::int64_t> holder_;
    QString text_;
    int reads_ = 0;
    bool tellsHolder_ = true;
};

}  // namespace corvane

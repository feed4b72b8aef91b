#pragma once

#include "host/platform/clipboard/PrimarySelection.h"

namespace corvane {

class DataControlClipboard;

// The selection of a Wayland session (the text last selected in any program), read through
// the compositor's data-control protocol. Wayland does not tell which program holds it: it
// counts as the front window's, which made it.
class DataControlPrimarySelection final : public PrimarySelection {
public:
    explicit DataControlPrimarySelection(DataControlClipboard& selection) : selection_(selection) {}

    bool tellsHolder() const override { return false; }
    QCoro::Task<std::optional<QString>> textHeldBy(std::int64_t processId) override;

private:
    DataControlClipboard& selection_;
};

}  // namespace corvane

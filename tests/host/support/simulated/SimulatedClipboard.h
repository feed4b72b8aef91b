#pragma once

#include "host/platform/clipboard/Clipboard.h"

#include <optional>

namespace corvane {

// A clipboard in memory. Tests act as another program with `writeByOtherProgram` and
// `fetchByOtherProgram`.
class SimulatedClipboard final : public Clipboard {
public:
    ClipboardSnapshot snapshot() override { return contents_; }
    bool write(const ClipboardSnapshot& contents) override;
    bool write(const ClipboardSnapshot& contents, FetchNotice fetched) override;
    std::uint64_t changeCount() const override { return changeCount_; }
    bool writable() const override { return writable_; }

    void writeByOtherProgram(const ClipboardSnapshot& contents);
    // Another program takes the contents, as a paste does: the writer of the contents is told
    // when it asked to be. Returns the contents.
    ClipboardSnapshot fetchByOtherProgram();
    // Writes fail from now on (or again succeed).
    void setWritesFail(bool fail) { writesFail_ = fail; }
    // Whether this program could set the clipboard while another has the focus.
    void setWritable(bool writable) { writable_ = writable; }

    const ClipboardSnapshot& contents() const { return contents_; }
    // The data of one format, absent when the clipboard does not hold it.
    std::optional<QByteArray> data(const QString& type) const;
    // Every successful write of ours, in order.
    const std::vector<ClipboardSnapshot>& writes() const { return writes_; }

private:
    ClipboardSnapshot contents_;
    FetchNotice fetched_;
    std::uint64_t changeCount_ = 0;
    bool writesFail_ = false;
    bool writable_ = true;
    std::vector<ClipboardSnapshot> writes_;
};

}  // namespace corvane

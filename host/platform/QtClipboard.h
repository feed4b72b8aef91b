#pragma once

#include "host/platform/Clipboard.h"

#include <QtCore/QObject>

class QClipboard;

namespace corvane {

// The desktop clipboard through QClipboard (needs a GUI application). Its change counter
// counts our own writes and every change another program makes.
class QtClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    QtClipboard();

    ClipboardSnapshot snapshot() override;
    bool write(const ClipboardSnapshot& contents) override;
    std::uint64_t changeCount() const override { return changeCount_; }

private:
    void noteChange();

    QClipboard* clipboard_;
    std::uint64_t changeCount_ = 0;
    bool writing_ = false;
};

}  // namespace corvane

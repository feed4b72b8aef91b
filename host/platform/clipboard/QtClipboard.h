#pragma once

#include "host/platform/clipboard/Clipboard.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>

class QClipboard;
class QMimeData;

namespace corvane {

class X11ServerTime;

// The desktop clipboard through QClipboard (needs a GUI application). Its change counter
// counts our own writes and every change another program makes.
class QtClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    QtClipboard();
    ~QtClipboard() override;

    ClipboardSnapshot snapshot() override;
    bool write(const ClipboardSnapshot& contents) override;
    std::uint64_t changeCount() const override { return changeCount_; }

private:
    void noteChange();
    bool claim(const ClipboardSnapshot& contents);

    QClipboard* clipboard_;
    std::unique_ptr<X11ServerTime> serverTime_;  // null off X11
    QPointer<QMimeData> claimed_;                // our last written data, while the clipboard keeps it
    std::uint64_t changeCount_ = 0;
    bool writing_ = false;
};

}  // namespace corvane

#pragma once

#include "host/platform/clipboard/Clipboard.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>

#include <memory>

class QMimeData;

namespace corvane {

class X11ServerTime;

// The desktop clipboard, or the desktop's selection, through QClipboard (needs a GUI
// application). Its change counter counts our own writes and every change another program
// makes. Qt hands our data to the programs that ask for it from the event loop; that is
// where a fetch is noticed.
class QtClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    // QClipboard::Selection is X11's PRIMARY selection; where the platform has none, every
    // write fails.
    explicit QtClipboard(QClipboard::Mode mode = QClipboard::Clipboard);
    ~QtClipboard() override;

    ClipboardSnapshot snapshot() override;
    bool write(const ClipboardSnapshot& contents) override;
    bool write(const ClipboardSnapshot& contents, FetchNotice fetched) override;
    std::uint64_t changeCount() const override { return changeCount_; }

private:
    class WatchedData;

    void noteChange();
    void tellFetch(const FetchNotice& fetched);
    bool claim(const ClipboardSnapshot& contents, const FetchNotice& fetched);
    bool ownsContents() const;

    QClipboard* clipboard_;
    QClipboard::Mode mode_;
    std::unique_ptr<X11ServerTime> serverTime_;  // null off X11
    QPointer<QMimeData> claimed_;                // our last written data, while the clipboard keeps it
    std::uint64_t changeCount_ = 0;
    bool writing_ = false;
    // While set, data asked of our contents is our own read, not another program's.
    bool reading_ = false;
};

}  // namespace corvane

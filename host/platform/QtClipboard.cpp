#include "host/platform/QtClipboard.h"

#include "host/platform/X11ServerTime.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace corvane {

QtClipboard::QtClipboard() : clipboard_(QGuiApplication::clipboard()), serverTime_(X11ServerTime::forApplication()) {
    connect(clipboard_, &QClipboard::dataChanged, this, &QtClipboard::noteChange);
}

QtClipboard::~QtClipboard() = default;

void QtClipboard::noteChange() {
    // Our own writes are counted where they are made; the platform may report them again
    // (at once or later) while we still own the clipboard.
    if (writing_ || clipboard_->ownsClipboard()) return;
    ++changeCount_;
}

ClipboardSnapshot QtClipboard::snapshot() {
    ClipboardSnapshot snapshot;
    const QMimeData* data = clipboard_->mimeData();
    if (!data) return snapshot;
    for (const QString& format : data->formats()) {
        QByteArray bytes = data->data(format);
        if (!bytes.isNull()) snapshot.formats.emplace_back(format, std::move(bytes));
    }
    return snapshot;
}

bool QtClipboard::write(const ClipboardSnapshot& contents) {
    // On X11 the claim carries Qt's last seen server time: brought up to date first, it is not
    // older than another program's copy, and that copy's late notice is not taken for a change
    // after ours. A copy made between the two steps refuses the claim once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (serverTime_) serverTime_->catchUp();
        if (claim(contents)) {
            ++changeCount_;
            return true;
        }
    }
    return false;
}

// Whether the clipboard took the data: it hands back our own data only while we own it.
bool QtClipboard::claim(const ClipboardSnapshot& contents) {
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : contents.formats) data->setData(format, bytes);
    writing_ = true;
    clipboard_->setMimeData(data);
    writing_ = false;
    return clipboard_->mimeData() == data;
}

}  // namespace corvane

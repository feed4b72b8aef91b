#include "host/platform/clipboard/QtClipboard.h"

#include "host/platform/x11/X11ServerTime.h"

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
    // (at once or later) while we still own the clipboard. On X11 a late notice of another
    // program's copy made before our claim may come too: while the clipboard still hands back
    // our data, nothing changed after our write.
    if (writing_ || clipboard_->ownsClipboard()) return;
    if (claimed_ && clipboard_->mimeData() == claimed_) return;
    ++changeCount_;
}

ClipboardSnapshot QtClipboard::snapshot() {
    // On X11 our requests for another program's data carry Qt's last seen server time, and an
    // owner refuses requests older than its claim.
    if (serverTime_) serverTime_->catchUp();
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
    // On X11 Qt claims the clipboard with the last server time it has seen. Older than another
    // program's later copy, the server refuses the claim; still unset, the claim goes through
    // but Qt keeps no time for it and refuses every request for our data. Either way, bring
    // Qt's time up to date and claim once more. Catching up only then keeps our claim from
    // being newer than the requests other programs stamp with their own last seen time.
    if (!claim(contents)) {
        if (!serverTime_) return false;
        serverTime_->catchUp();
        if (!claim(contents)) return false;
    }
    ++changeCount_;
    return true;
}

// Whether the clipboard took the data: it hands back our own data only while we own it, and on
// X11 Qt owns it for others only with a claim time.
bool QtClipboard::claim(const ClipboardSnapshot& contents) {
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : contents.formats) data->setData(format, bytes);
    writing_ = true;
    clipboard_->setMimeData(data);
    writing_ = false;
    claimed_ = data;
    return clipboard_->mimeData() == data && (!serverTime_ || clipboard_->ownsClipboard());
}

}  // namespace corvane

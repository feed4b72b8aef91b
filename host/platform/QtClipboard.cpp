#include "host/platform/QtClipboard.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace corvane {

QtClipboard::QtClipboard() : clipboard_(QGuiApplication::clipboard()) {
    connect(clipboard_, &QClipboard::dataChanged, this, &QtClipboard::noteChange);
}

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
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : contents.formats) data->setData(format, bytes);
    writing_ = true;
    clipboard_->setMimeData(data);
    writing_ = false;
    ++changeCount_;
    // The clipboard took the data when it hands back what we wrote.
    const QMimeData* now = clipboard_->mimeData();
    if (contents.formats.empty()) return now != nullptr;
    return now && now->hasFormat(contents.formats.front().first);
}

}  // namespace corvane

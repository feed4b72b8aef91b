#include "host/platform/clipboard/QtClipboard.h"

#include "host/platform/x11/X11Requests.h"
#include "host/platform/x11/X11ServerTime.h"

#include <QtCore/QMimeData>
#include <QtGui/QGuiApplication>

#include <utility>

namespace corvane {

// Our contents as the clipboard holds them: Qt asks them for their data each time a program
// (a paste) takes it, and that is told to the writer once the data went out.
class QtClipboard::WatchedData final : public QMimeData {
public:
    WatchedData(QtClipboard& owner, FetchNotice fetched) : owner_(&owner), fetched_(std::move(fetched)) {}

    void forget() { fetched_ = nullptr; }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        if (fetched_ && owner_ && !owner_->reading_)
            QMetaObject::invokeMethod(
                owner_.data(), [owner = owner_, fetched = fetched_] { owner->tellFetch(fetched); },
                Qt::QueuedConnection);
        return QMimeData::retrieveData(format, type);
    }

private:
    QPointer<QtClipboard> owner_;
    FetchNotice fetched_;
};

QtClipboard::QtClipboard(QClipboard::Mode mode)
    : clipboard_(QGuiApplication::clipboard()), mode_(mode), serverTime_(X11ServerTime::forApplication()) {
    connect(clipboard_, &QClipboard::changed, this, [this](QClipboard::Mode changed) {
        if (changed == mode_) noteChange();
    });
}

QtClipboard::~QtClipboard() {
    // The clipboard keeps our last contents for other programs; nobody is told of fetches now.
    if (claimed_) static_cast<WatchedData*>(claimed_.data())->forget();
}

// Qt sends our answer after it asked us for the data, on its own connection to the X server. The
// writer may send keys next (a paste's Return) on another connection, which could reach the
// program before the text: the answer goes to the server first.
void QtClipboard::tellFetch(const FetchNotice& fetched) {
    if (serverTime_) X11Requests::roundTrip(serverTime_->connection());
    fetched();
}

bool QtClipboard::ownsContents() const {
    return mode_ == QClipboard::Selection ? clipboard_->ownsSelection() : clipboard_->ownsClipboard();
}

void QtClipboard::noteChange() {
    // Our own writes are counted where they are made; the platform may report them again
    // (at once or later) while we still own the clipboard. On X11 a late notice of another
    // program's copy made before our claim may come too: while the clipboard still hands back
    // our data, nothing changed after our write.
    if (writing_ || ownsContents()) return;
    if (claimed_ && clipboard_->mimeData(mode_) == claimed_) return;
    ++changeCount_;
}

ClipboardSnapshot QtClipboard::snapshot() {
    // On X11 our requests for another program's data carry Qt's last seen server time, and an
    // owner refuses requests older than its claim.
    if (serverTime_) serverTime_->catchUp();
    ClipboardSnapshot snapshot;
    const QMimeData* data = clipboard_->mimeData(mode_);
    if (!data) return snapshot;
    const bool wasReading = std::exchange(reading_, true);
    for (const QString& format : data->formats()) {
        QByteArray bytes = data->data(format);
        if (!bytes.isNull()) snapshot.formats.emplace_back(format, std::move(bytes));
    }
    reading_ = wasReading;
    return snapshot;
}

bool QtClipboard::write(const ClipboardSnapshot& contents) { return write(contents, nullptr); }

bool QtClipboard::write(const ClipboardSnapshot& contents, FetchNotice fetched) {
    if (mode_ == QClipboard::Selection && !clipboard_->supportsSelection()) return false;
    // On X11 Qt claims the clipboard with the last server time it has seen. Older than another
    // program's later copy, the server refuses the claim; still unset, the claim goes through
    // but Qt keeps no time for it and refuses every request for our data. Either way, bring
    // Qt's time up to date and claim once more. Catching up only then keeps our claim from
    // being newer than the requests other programs stamp with their own last seen time.
    if (!claim(contents, fetched)) {
        if (!serverTime_) return false;
        serverTime_->catchUp();
        if (!claim(contents, fetched)) return false;
    }
    ++changeCount_;
    return true;
}

// Whether the clipboard took the data: it hands back our own data only while we own it, and on
// X11 Qt owns it for others only with a claim time.
bool QtClipboard::claim(const ClipboardSnapshot& contents, const FetchNotice& fetched) {
    auto* data = new WatchedData(*this, fetched);
    for (const auto& [format, bytes] : contents.formats) data->setData(format, bytes);
    writing_ = true;
    clipboard_->setMimeData(data, mode_);
    writing_ = false;
    claimed_ = data;
    return clipboard_->mimeData(mode_) == data && (!serverTime_ || ownsContents());
}

}  // namespace corvane

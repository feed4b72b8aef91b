/*
 * Reads and writes one Wayland selection through the data-control protocol. Binding creates a
 * device whose events announce offers, collect their types and name the one that is current; a
 * snapshot then reads that offer through pipes, type by type. A write creates a source, keeps a
 * copy of the contents and serves it whenever the compositor asks, until the source is cancelled
 * or replaced. The static callbacks get the object back from their data pointer, and unbinding
 * drops all protocol objects together.
 */
#include "host/platform/clipboard/DataControlClipboard.h"

#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/wayland/WaylandTransfer.h"

#include <QtCore/QPointer>

#include <wayland-client.h>
#include <wayland-protocols/wlr-data-control-unstable-v1-client-protocol.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// Other names programs ask plain text by: MIME with a character set, and X11's target names
// that XWayland programs use.
constexpr std::array<const char*, 4> plainTextAliases = {"text/plain;charset=utf-8", "UTF8_STRING", "STRING", "TEXT"};

// A snapshot keeps MIME types; X11's target names are other names of the same data.
bool isMimeType(const std::string& type) { return type.find('/') != std::string::npos; }

// The protocol's primary-selection event and request exist from this version on.
constexpr std::uint32_t primarySelectionVersion = 2;

}  // namespace

DataControlClipboard::DataControlClipboard(WaylandDisplay& display, Selection selection)
    : display_(display), selection_(selection) {
    bindProtocol();
    connect(&display_, &WaylandDisplay::globalsChanged, this, [this] {
        const bool offered = display_.global(zwlr_data_control_manager_v1_interface.name).has_value();
        // Rebinds only when the offer appeared or went away. Doing it on every change of globals
        // would drop our source, and with it the contents we are offering.
        if (offered != (manager_ != nullptr)) bindProtocol();
    });
    connect(&display_, &WaylandDisplay::disconnected, this, [this] { unbind(); });
}

DataControlClipboard::~DataControlClipboard() {
    // The destroy requests are only queued by unbind(); the flush sends them out.
    unbind();
    display_.flush();
}

void DataControlClipboard::bindProtocol() {
    unbind();
    // The version needed is also the one bound, even if more is offered: at version 1 the
    // clipboard's device gets no primary-selection events.
    const std::uint32_t needed = selection_ == Selection::primary ? primarySelectionVersion : 1;
    const auto offered = display_.global(zwlr_data_control_manager_v1_interface.name);
    if (!offered || offered->version < needed) return;
    seat_ = static_cast<wl_seat*>(display_.bind(wl_seat_interface.name, &wl_seat_interface, 1));
    manager_ = static_cast<zwlr_data_control_manager_v1*>(
        display_.bind(zwlr_data_control_manager_v1_interface.name, &zwlr_data_control_manager_v1_interface, needed));
    // One of the two may have been bound; unbind() releases it.
    if (!seat_ || !manager_) return unbind();
    static const zwlr_data_control_device_v1_listener listener = {
        .data_offer = &DataControlClipboard::onDataOffer,
        .selection = &DataControlClipboard::onSelection,
        .finished = &DataControlClipboard::onFinished,
        .primary_selection = &DataControlClipboard::onPrimarySelection,
    };
    device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
    // Attached before the round trip, whose events would otherwise find no listener and the first
    // contents would be missed.
    zwlr_data_control_device_v1_add_listener(device_, &listener, this);
    // The current contents arrive at once.
    if (!display_.roundtrip()) unbind();
}

// Each pointer is tested and then nulled, so this also cleans up after a partial bind and can run
// twice in a row.
void DataControlClipboard::unbind() {
    dropSource();
    for (auto& [offer, details] : offers_) zwlr_data_control_offer_v1_destroy(offer);
    offers_.clear();
    current_ = nullptr;
    if (device_) zwlr_data_control_device_v1_destroy(device_);
    if (manager_) zwlr_data_control_manager_v1_destroy(manager_);
    if (seat_) wl_seat_destroy(seat_);
    device_ = nullptr;
    manager_ = nullptr;
    seat_ = nullptr;
}

void DataControlClipboard::dropSource() {
    if (source_) zwlr_data_control_source_v1_destroy(source_);
    source_ = nullptr;
    ours_ = {};
    fetched_ = nullptr;
}

void DataControlClipboard::onDataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<DataControlClipboard*>(data);
    static const zwlr_data_control_offer_v1_listener listener = {.offer = &DataControlClipboard::onOfferType};
    // The type events that follow write into this map entry through its address. A std::map keeps
    // that address valid while other offers come and go.
    zwlr_data_control_offer_v1_add_listener(offer, &listener, &self->offers_[offer]);
}

void DataControlClipboard::onOfferType(void* data, zwlr_data_control_offer_v1*, const char* type) {
    static_cast<Offer*>(data)->types.emplace_back(type);
}

// A null offer means that the selection is empty: every stored offer is destroyed and current_
// becomes null. That counts as a change too.
void DataControlClipboard::takeOffer(zwlr_data_control_offer_v1* offer) {
    // Offers of the other selection, and earlier ones, are of no more use.
    for (auto it = offers_.begin(); it != offers_.end();) {
        if (it->first == offer) {
            ++it;
            continue;
        }
        zwlr_data_control_offer_v1_destroy(it->first);
        it = offers_.erase(it);
    }
    current_ = offer;
    ++changes_;
}

void DataControlClipboard::onSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<DataControlClipboard*>(data);
    // An offer for the selection we do not serve is destroyed here, or it would stay in offers_
    // until the next takeOffer(). The current one is spared.
    if (self->selection_ == Selection::clipboard) self->takeOffer(offer);
    else if (offer && offer != self->current_) {
        self->offers_.erase(offer);
        zwlr_data_control_offer_v1_destroy(offer);
    }
}

void DataControlClipboard::onPrimarySelection(void* data, zwlr_data_control_device_v1*,
                                              zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<DataControlClipboard*>(data);
    if (self->selection_ == Selection::primary) self->takeOffer(offer);
    else if (offer && offer != self->current_) {
        self->offers_.erase(offer);
        zwlr_data_control_offer_v1_destroy(offer);
    }
}

void DataControlClipboard::onFinished(void* data, zwlr_data_control_device_v1*) {
    // The seat is gone; the device must not be used again.
    auto* self = static_cast<DataControlClipboard*>(data);
    // Queued because unbind() destroys the device whose event is being handled. With self as the
    // context, Qt drops the call if the object is destroyed first.
    QMetaObject::invokeMethod(
        self, [self] { self->unbind(); }, Qt::QueuedConnection);
}

// An exact name wins over an alias. If only text/plain is held, a request for UTF8_STRING finds no
// exact match and gets the text/plain data; image/png gives nullopt.
std::optional<QByteArray> DataControlClipboard::dataOfOurs(const std::string& type) const {
    const auto lookUp = [this](const std::string& wanted) -> std::optional<QByteArray> {
        for (const auto& [format, data] : ours_.formats)
            if (format.toStdString() == wanted) return data;
        return std::nullopt;
    };
    if (auto data = lookUp(type)) return data;
    if (std::ranges::find(plainTextAliases, type) != plainTextAliases.end()) return lookUp(Clipboard::plainTextType);
    return std::nullopt;
}

void DataControlClipboard::onSend(void* data, zwlr_data_control_source_v1* source, const char* type, std::int32_t fd) {
    auto* self = static_cast<DataControlClipboard*>(data);
    // A request to a source that is no longer ours must not get the newer contents. Closing the
    // descriptor unwritten lets the reader see the end of the data.
    const auto bytes = source == self->source_ ? self->dataOfOurs(type) : std::nullopt;
    if (!bytes) {
        ::close(fd);
        return;
    }
    // The notice goes with the contents it belongs to, even if they are replaced meanwhile.
    WaylandTransfer::send(fd, *bytes, [fetched = self->fetched_](bool complete) {
        if (complete && fetched) fetched();
    });
}

void DataControlClipboard::onCancelled(void* data, zwlr_data_control_source_v1* source) {
    auto* self = static_cast<DataControlClipboard*>(data);
    if (source == self->source_) self->dropSource();
    else zwlr_data_control_source_v1_destroy(source);
}

ClipboardSnapshot DataControlClipboard::snapshot() {
    // The round trip first brings in pending cancellations and offers, so source_ and current_
    // below reflect what the compositor has announced by now.
    if (!device_ || !display_.roundtrip()) return {};
    // Our own contents are known without asking anyone.
    if (source_) return ours_;
    const auto offer = offers_.find(current_);
    if (!current_ || offer == offers_.end()) return {};
    ClipboardSnapshot contents;
    for (const std::string& type : offer->second.types) {
        if (!isMimeType(type)) continue;
        int fds[2];
        // Without a pipe, the formats read so far are still returned.
        if (::pipe2(fds, O_CLOEXEC) != 0) break;
        // libwayland duplicates the descriptor for the request. Our own write end has to be
        // closed, or the pipe would never reach its end for the reader.
        zwlr_data_control_offer_v1_receive(current_, type.c_str(), fds[1]);
        ::close(fds[1]);
        const auto data = WaylandTransfer::receive(fds[0], display_);
        if (data && !data->isEmpty()) contents.formats.emplace_back(QString::fromStdString(type), *data);
        // The contents changed under us: what was read belongs to the earlier ones.
        if (!device_ || current_ != offer->first) return {};
    }
    return contents;
}

bool DataControlClipboard::write(const ClipboardSnapshot& contents) { return write(contents, nullptr); }

bool DataControlClipboard::write(const ClipboardSnapshot& contents, FetchNotice fetched) {
    if (!device_) return false;
    // Also forgets the earlier contents and notice, so from here on a failed write does not bring
    // them back.
    dropSource();
    // Setting a null source clears the selection. No source_ is left, so a later snapshot looks at
    // the compositor's offer.
    if (contents.empty()) {
        if (selection_ == Selection::primary) zwlr_data_control_device_v1_set_primary_selection(device_, nullptr);
        else zwlr_data_control_device_v1_set_selection(device_, nullptr);
        return display_.roundtrip();
    }
    source_ = zwlr_data_control_manager_v1_create_data_source(manager_);
    static const zwlr_data_control_source_v1_listener listener = {.send = &DataControlClipboard::onSend,
                                                                  .cancelled = &DataControlClipboard::onCancelled};
    zwlr_data_control_source_v1_add_listener(source_, &listener, this);
    bool text = false;
    for (const auto& [format, data] : contents.formats) {
        zwlr_data_control_source_v1_offer(source_, format.toUtf8().constData());
        text = text || format == QLatin1String(Clipboard::plainTextType);
    }
    // Aliases already among the formats are skipped, so no name is offered twice. With text/plain
    // and UTF8_STRING written, the other three aliases are added, five names in all.
    if (text)
        for (const char* alias : plainTextAliases)
            if (std::ranges::none_of(contents.formats,
                                     [alias](const auto& entry) { return entry.first == QLatin1String(alias); }))
                zwlr_data_control_source_v1_offer(source_, alias);
    // Stored before the selection is set: onSend() may run during the round trip below and needs
    // both the data and the notice.
    ours_ = contents;
    fetched_ = std::move(fetched);
    if (selection_ == Selection::primary) zwlr_data_control_device_v1_set_primary_selection(device_, source_);
    else zwlr_data_control_device_v1_set_selection(device_, source_);
    // Set once the compositor has taken it: a paste that follows sees the new contents.
    return display_.roundtrip() && source_ != nullptr;
}

}  // namespace corvane

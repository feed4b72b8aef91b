#pragma once

#include "host/platform/clipboard/Clipboard.h"

#include <QtCore/QObject>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct wl_seat;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace corvane {

class WaylandDisplay;

// The clipboard, or the selection (what middle-click and Shift+Insert paste), of a Wayland
// session through the compositor's data-control protocol (zwlr_data_control_manager_v1,
// wlroots compositors): read and written by a program in the background, without the keyboard
// focus that the core protocol asks for. The selection needs version 2 of the protocol. The
// display must be watched on the main thread, where this is used; the protocol is bound again
// when the compositor starts or stops offering it.
class DataControlClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    enum class Selection { clipboard, primary };

    DataControlClipboard(WaylandDisplay& display, Selection selection);
    ~DataControlClipboard() override;

    // Whether the compositor offers the protocol (at the version the selection needs).
    bool available() const { return device_ != nullptr; }

    ClipboardSnapshot snapshot() override;
    bool write(const ClipboardSnapshot& contents) override;
    // The compositor asks us for the data on behalf of the program that pastes (the source's
    // "send" event): `fetched` is told once that data went out.
    bool write(const ClipboardSnapshot& contents, FetchNotice fetched) override;
    std::uint64_t changeCount() const override { return changes_; }
    bool writable() const override { return available(); }

private:
    struct Offer {
        std::vector<std::string> types;
    };

    void bindProtocol();
    void unbind();
    void takeOffer(zwlr_data_control_offer_v1* offer);
    void dropSource();
    std::optional<QByteArray> dataOfOurs(const std::string& type) const;

    static void onDataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
    static void onSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
    static void onPrimarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
    static void onFinished(void* data, zwlr_data_control_device_v1*);
    static void onOfferType(void* data, zwlr_data_control_offer_v1* offer, const char* type);
    static void onSend(void* data, zwlr_data_control_source_v1* source, const char* type, std::int32_t fd);
    static void onCancelled(void* data, zwlr_data_control_source_v1* source);

    WaylandDisplay& display_;
    Selection selection_;
    wl_seat* seat_ = nullptr;
    zwlr_data_control_manager_v1* manager_ = nullptr;
    zwlr_data_control_device_v1* device_ = nullptr;
    // Offers announced and not yet replaced; the current one is the selection's contents.
    std::map<zwlr_data_control_offer_v1*, Offer> offers_;
    zwlr_data_control_offer_v1* current_ = nullptr;
    // What we offer while it is the selection.
    zwlr_data_control_source_v1* source_ = nullptr;
    ClipboardSnapshot ours_;
    FetchNotice fetched_;
    std::uint64_t changes_ = 0;
};

}  // namespace corvane

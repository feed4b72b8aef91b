/*
 * Captures an output of a Wayland session into shared memory and returns it as an image, cropped
 * to a window where its place is known. The protocol objects are bound at construction, bound
 * afresh when the compositor's globals change and dropped on disconnection. A grab takes two waits
 * on the display: one for the compositor to offer a buffer layout, one for it to fill a buffer
 * made to that layout. Between them, the listener's callbacks record the events in a FrameCapture
 * that the waiting code polls.
 */
#include "host/platform/windows/ScreencopyWindowGrabber.h"

#include "host/platform/wayland/WaylandDisplay.h"

#include <wayland-client.h>
#include <wayland-protocols/wlr-screencopy-unstable-v1-client-protocol.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvane {

namespace {

// Version 3 added buffer_done, which ends the list of buffer offers. grab() asks the bound manager
// for its version, because with a lower one that event never comes.
constexpr std::uint32_t screencopyVersion = 3;

// A capture of one frame, from the compositor's buffer offer to ready or failed.
struct FrameCapture {
    struct Offer {
        std::uint32_t format = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t stride = 0;
    };
    // Stays empty until a format that imageFormat() knows is offered, so its format can later be
    // converted without a check.
    std::optional<Offer> offer;
    bool offersDone = false;
    bool yInverted = false;
    bool ready = false;
    bool failed = false;
};

// Wayland names the channels from the highest bits of a little-endian word: ABGR8888 lies in
// memory as R, G, B, A, which is Qt's RGBA8888. A format without a match gives nullopt, and the
// listener passes over that offer.
std::optional<QImage::Format> imageFormat(std::uint32_t format) {
    switch (format) {
        case WL_SHM_FORMAT_ARGB8888: return QImage::Format_ARGB32;
        case WL_SHM_FORMAT_XRGB8888: return QImage::Format_RGB32;
        case WL_SHM_FORMAT_ABGR8888: return QImage::Format_RGBA8888;
        case WL_SHM_FORMAT_XBGR8888: return QImage::Format_RGBX8888;
        default: return std::nullopt;
    }
}

// The data pointer is the FrameCapture given to add_listener. Events of no interest still need an
// empty handler, since libwayland aborts the program when an event arrives for a null one.
const zwlr_screencopy_frame_v1_listener frameListener = {
    .buffer =
        [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width, std::uint32_t height,
           std::uint32_t stride) {
            auto* capture = static_cast<FrameCapture*>(data);
            // The first format Qt can read wins.
            if (!capture->offer && imageFormat(format))
                capture->offer = FrameCapture::Offer{format, width, height, stride};
        },
    .flags =
        [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
            static_cast<FrameCapture*>(data)->yInverted = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
        },
    .ready = [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                std::uint32_t) { static_cast<FrameCapture*>(data)->ready = true; },
    .failed = [](void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameCapture*>(data)->failed = true; },
    .damage = [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    .linux_dmabuf = [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {},
    .buffer_done = [](void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameCapture*>(data)->offersDone = true; },
};

// The window's part of its output's capture. The output is captured in device pixels, the place
// is told in logical ones: a capture whose size does not fit the output's (another output's)
// stays whole.
QImage cropped(const QImage& output, const ScreencopyWindowGrabber::WindowPlace& place) {
    if (place.output.isEmpty() || output.isNull()) return output;
    // Device pixels per logical unit: a 3840x2160 capture of an output 1920x1080 in size gives 2.0
    // both ways.
    const double scaleX = static_cast<double>(output.width()) / place.output.width();
    const double scaleY = static_cast<double>(output.height()) / place.output.height();
    // The tolerance of one percent absorbs rounded logical sizes: 2560x1440 shown as 1707x960
    // gives 1.4997 and 1.5, which passes. 3840x2160 against 1920x1200 gives 2.0 and 1.8, so the
    // capture stays whole.
    if (std::abs(scaleX - scaleY) > 0.01 * scaleX) return output;
    const QRect window = place.window.translated(-place.output.topLeft());
    // With scale 2, a window at (2020, 100) sized 800x600 on an output starting at (1920, 0)
    // becomes (200, 200) sized 1600x1200. The intersection cuts off what hangs over the output's
    // edge, which copy() would otherwise fill with blank pixels.
    const QRect pixels =
        QRect(static_cast<int>(std::floor(window.x() * scaleX)), static_cast<int>(std::floor(window.y() * scaleY)),
              static_cast<int>(std::ceil(window.width() * scaleX)),
              static_cast<int>(std::ceil(window.height() * scaleY)))
            .intersected(output.rect());
    return pixels.isEmpty() ? output : output.copy(pixels);
}

}  // namespace

ScreencopyWindowGrabber::ScreencopyWindowGrabber(WaylandDisplay& display, OutputOf outputOf, PlaceOf placeOf)
    : display_(display), outputOf_(std::move(outputOf)), placeOf_(std::move(placeOf)) {
    bindProtocol();
    connect(&display_, &WaylandDisplay::globalsChanged, this, [this] { bindProtocol(); });
    connect(&display_, &WaylandDisplay::disconnected, this, [this] { unbind(); });
}

ScreencopyWindowGrabber::~ScreencopyWindowGrabber() {
    unbind();
    display_.flush();
}

void ScreencopyWindowGrabber::bindProtocol() {
    // Releases the earlier proxies first, so that a repeated call neither leaks them nor lists an
    // output twice.
    unbind();
    manager_ = static_cast<zwlr_screencopy_manager_v1*>(display_.bind(
        zwlr_screencopy_manager_v1_interface.name, &zwlr_screencopy_manager_v1_interface, screencopyVersion));
    if (!manager_) return;
    shm_ = static_cast<wl_shm*>(display_.bind(wl_shm_interface.name, &wl_shm_interface, 1));
    // The outputs, in the order the compositor announced them.
    for (const WaylandDisplay::Global& global : display_.globals())
        if (global.interface == wl_output_interface.name)
            outputs_.emplace_back(global.name,
                                  static_cast<wl_output*>(display_.bindGlobal(global, &wl_output_interface, 1)));
}

// Leaves null pointers and an empty list behind, so a second call does nothing and available()
// turns false.
void ScreencopyWindowGrabber::unbind() {
    for (const auto& [name, output] : outputs_) wl_output_destroy(output);
    outputs_.clear();
    if (shm_) wl_shm_destroy(shm_);
    if (manager_) zwlr_screencopy_manager_v1_destroy(manager_);
    shm_ = nullptr;
    manager_ = nullptr;
}

// Success means that manager_ and shm_ are set and outputs_ has a first entry; grab() relies on
// all three.
std::expected<void, std::string> ScreencopyWindowGrabber::display() const {
    if (!display_.connected()) return std::unexpected("No connection to the Wayland compositor");
    if (!manager_ || !shm_)
        return std::unexpected(
            "The compositor offers no screen capture to other programs (zwlr_screencopy_manager_v1)");
    if (outputs_.empty()) return std::unexpected("The compositor has no output to capture");
    return {};
}

std::expected<GrabbedWindow, std::string> ScreencopyWindowGrabber::grab(std::uint32_t windowId) {
    if (auto ready = display(); !ready) return std::unexpected(ready.error());
    wl_output* output = outputOf_ ? outputOf_(windowId) : nullptr;
    // Only an output bound by this object is captured; a null or unknown pointer falls back to the
    // first one.
    if (!output || std::ranges::none_of(outputs_, [output](const auto& entry) { return entry.second == output; }))
        output = outputs_.front().second;

    FrameCapture capture;
    // The 0 leaves the mouse pointer out of the picture.
    zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output(manager_, 0, output);
    // The frame keeps a pointer to this local variable, so every way out below must destroy the
    // frame before returning.
    zwlr_screencopy_frame_v1_add_listener(frame, &frameListener, &capture);
    const bool waitsForOffersDone = zwlr_screencopy_manager_v1_get_version(manager_) >= 3;
    const auto destroyFrame = [&] {
        zwlr_screencopy_frame_v1_destroy(frame);
        display_.flush();
    };
    if (!display_.dispatchUntil(
            [&] { return capture.failed || (capture.offer && (!waitsForOffersDone || capture.offersDone)); }) ||
        capture.failed || !capture.offer) {
        destroyFrame();
        return std::unexpected("The compositor did not offer the screen's pixels");
    }

    const FrameCapture::Offer offer = *capture.offer;
    // The stride counts, not the width, as rows may be padded: 7680 bytes by 1080 rows make
    // 8294400.
    const std::size_t size = std::size_t{offer.stride} * offer.height;
    const int fd = ::memfd_create("corvane-screencopy", MFD_CLOEXEC);
    // A new memfd is empty; it needs its full size before the mapping is touched.
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (fd >= 0) ::close(fd);
        destroyFrame();
        return std::unexpected("No memory for the screen's pixels");
    }
    void* pixels = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // libwayland duplicates the descriptor for sending and the mapping holds the memory by itself,
    // so fd can be closed once the buffer is requested.
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(offer.width),
                                                  static_cast<std::int32_t>(offer.height),
                                                  static_cast<std::int32_t>(offer.stride), offer.format);
    ::close(fd);
    zwlr_screencopy_frame_v1_copy(frame, buffer);
    const bool copied = display_.dispatchUntil([&] { return capture.ready || capture.failed; }) && capture.ready;

    std::expected<GrabbedWindow, std::string> result = std::unexpected("The compositor could not copy the screen");
    if (copied && pixels != MAP_FAILED) {
        QImage image(static_cast<const uchar*>(pixels), static_cast<int>(offer.width), static_cast<int>(offer.height),
                     static_cast<qsizetype>(offer.stride), *imageFormat(offer.format));
        // The image so far only borrows the mapped memory. Both branches produce one with its own
        // pixels, which must happen before munmap; flipping comes before cropping, which counts
        // rows from the top.
        image = capture.yInverted ? image.mirrored(false, true) : image.copy();
        if (const auto place = placeOf_ ? placeOf_(windowId) : std::nullopt) image = cropped(image, *place);
        result = GrabbedWindow{.image = std::move(image), .devicePixelRatio = 1.0};
    }
    wl_buffer_destroy(buffer);
    wl_shm_pool_destroy(pool);
    if (pixels != MAP_FAILED) ::munmap(pixels, size);
    // Comes last because its flush also sends the destroy requests of the buffer and the pool.
    destroyFrame();
    return result;
}

}  // namespace corvane

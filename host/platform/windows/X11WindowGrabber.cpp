#include "host/platform/windows/X11WindowGrabber.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <optional>

namespace corvane {

namespace {

// Xlib hands errors to one handler for the whole process, and its default one ends the
// process. Ours is in place only while our own requests are answered, and counts them.
class TrappedErrors {
public:
    explicit TrappedErrors(Display* display) : display_(display) {
        XSync(display_, False);
        previous_ = XSetErrorHandler(&trap);
        before_ = errors_;
    }
    ~TrappedErrors() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    TrappedErrors(const TrappedErrors&) = delete;
    TrappedErrors& operator=(const TrappedErrors&) = delete;

    // Whether any request so far failed.
    bool any() {
        XSync(display_, False);
        return errors_ > before_;
    }

private:
    static int trap(Display*, XErrorEvent*) {
        ++errors_;
        return 0;
    }

    static inline std::atomic<int> errors_ = 0;
    Display* display_;
    XErrorHandler previous_ = nullptr;
    int before_ = 0;
};

// A shared memory segment that the X server writes pixels into. Images made over it keep it
// mapped in this process (from any thread) until the last of them is gone.
struct Segment {
    XShmSegmentInfo info{};
    std::size_t size = 0;

    explicit Segment(std::size_t bytes) : size(bytes) {
        info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (info.shmid < 0) return;
        void* address = shmat(info.shmid, nullptr, 0);
        // Removed at once: it lasts only as long as someone has it attached.
        shmctl(info.shmid, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1)) return;
        info.shmaddr = static_cast<char*>(address);
        info.readOnly = False;
    }
    ~Segment() {
        if (info.shmaddr) shmdt(info.shmaddr);
    }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

    bool mapped() const { return info.shmaddr != nullptr; }
};

void releaseSegment(void* holder) { delete static_cast<std::shared_ptr<Segment>*>(holder); }

}  // namespace

struct X11WindowGrabber::SharedMemory {
    Display* display = nullptr;
    // The segment kept for the next grab, attached to the server.
    std::shared_ptr<Segment> segment;

    SharedMemory() {
        display = XOpenDisplay(nullptr);
        if (display && !XShmQueryExtension(display)) {
            XCloseDisplay(display);
            display = nullptr;
        }
    }
    ~SharedMemory() {
        if (!display) return;
        detach();
        XCloseDisplay(display);
    }

    void detach() {
        if (!segment) return;
        TrappedErrors errors(display);
        XShmDetach(display, &segment->info);
        segment.reset();
    }

    // A segment of at least the size that no image uses any more, attached to the server.
    std::shared_ptr<Segment> segmentFor(std::size_t bytes) {
        if (segment && segment.use_count() == 1 && segment->size >= bytes) return segment;
        detach();
        auto fresh = std::make_shared<Segment>(bytes);
        if (!fresh->mapped()) return nullptr;
        TrappedErrors errors(display);
        XShmAttach(display, &fresh->info);
        if (errors.any()) return nullptr;
        segment = fresh;
        return segment;
    }

    // The window's pixels when it is shown wholly on the screen in 32-bit RGB.
    std::optional<QImage> grab(Window window) {
        if (!display) return std::nullopt;
        TrappedErrors errors(display);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            return std::nullopt;
        int x = 0;
        int y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child)) return std::nullopt;
        const Screen* screen = attributes.screen;
        const bool onScreen = x >= 0 && y >= 0 && x + attributes.width <= WidthOfScreen(screen) &&
                              y + attributes.height <= HeightOfScreen(screen);
        const Visual* visual = attributes.visual;
        const bool rgb = visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff &&
                         (attributes.depth == 24 || attributes.depth == 32);
        if (!onScreen || !rgb || attributes.width <= 0 || attributes.height <= 0) return std::nullopt;

        XImage* image =
            XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                            nullptr, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height));
        if (!image) return std::nullopt;
        std::optional<QImage> pixels;
        if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) pixels = read(window, *image);
        XDestroyImage(image);
        if (errors.any()) return std::nullopt;
        return pixels;
    }

    std::optional<QImage> read(Window window, XImage& image) {
        const std::shared_ptr<Segment> memory =
            segmentFor(static_cast<std::size_t>(image.bytes_per_line) * static_cast<std::size_t>(image.height));
        if (!memory) return std::nullopt;
        image.data = memory->info.shmaddr;
        image.obdata = reinterpret_cast<char*>(&memory->info);
        const bool read = XShmGetImage(display, window, &image, 0, 0, AllPlanes);
        image.data = nullptr;  // not XDestroyImage's to free
        if (!read) return std::nullopt;
        // The server leaves the byte above the colours as it likes, and so does the image (see
        // GrabbedWindow): filling it would be one more pass over every pixel.
        auto* bits = reinterpret_cast<uchar*>(memory->info.shmaddr);
        return QImage(bits, image.width, image.height, image.bytes_per_line, QImage::Format_RGB32, &releaseSegment,
                      new std::shared_ptr<Segment>(memory));
    }
};

X11WindowGrabber::X11WindowGrabber() = default;

X11WindowGrabber::~X11WindowGrabber() = default;

std::expected<void, std::string> X11WindowGrabber::display() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() != QLatin1String("xcb") || !QGuiApplication::primaryScreen())
        return std::unexpected("No X display to capture windows from");
    return {};
}

std::expected<GrabbedWindow, std::string> X11WindowGrabber::grab(std::uint32_t windowId) {
    if (auto available = display(); !available) return std::unexpected(available.error());
    // Every screen of an X display has the same device-pixel ratio unless one is set per screen.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!shared_) shared_ = std::make_unique<SharedMemory>();
    if (std::optional<QImage> pixels = shared_->grab(windowId))
        return GrabbedWindow{*pixels, screen->devicePixelRatio()};
    const QPixmap pixels = screen->grabWindow(windowId);
    if (pixels.isNull()) return std::unexpected("The window's pixels could not be read");
    return GrabbedWindow{pixels.toImage(), screen->devicePixelRatio()};
}

}  // namespace corvane

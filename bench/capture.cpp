// A screenshot for an AI button is taken while the user waits for the answer, so taking it
// should cost little more than the scaling and JPEG encoding that any screenshot needs.
// Needs an X display (scripts/bench runs this program with the test services).
#include "bench/support/Ratio.h"
#include "host/external/ScreenCaptureService.h"
#include "host/platform/windows/X11WindowGrabber.h"
#include "host/platform/windows/X11WindowLayer.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <QtCore/QBuffer>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QLoggingCategory>
#include <QtGui/QImageWriter>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdio>

namespace {

using namespace corvane;

constexpr int maxDimension = 1536;
constexpr double quality = 0.8;

// A full-screen window that looks like work: a gradient and lines of text, which encode
// like a real screen does (a flat colour would make the encoding nearly free).
class WorkWindow : public QWidget {
public:
    WorkWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) { setFixedSize(1920, 1080); }
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(30, 40, 70));
        gradient.setColorAt(1, QColor(220, 200, 160));
        painter.fillRect(rect(), gradient);
        painter.setPen(Qt::white);
        for (int line = 0; line < 60; ++line)
            painter.drawText(20, 18 * (line + 1),
                             QStringLiteral("%1  const auto screenshot = co_await capture.captureActiveWindow(%2, %3);")
                                 .arg(line, 3)
                                 .arg(maxDimension + line)
                                 .arg(quality));
        painted = true;
    }
};

struct Desktop {
    X11WindowLayer windows;
    X11WindowGrabber grabber;
    ScreenCaptureService service{windows, grabber};
    WorkWindow window;
    QImage pixels;
};
Desktop* desktop = nullptr;

void capture(benchmark::State& state) {
    for (auto _ : state) {
        auto screenshot = QCoro::waitFor(desktop->service.captureActiveWindow(maxDimension, quality));
        if (!screenshot) {
            state.SkipWithError(screenshot.error().describe().c_str());
            break;
        }
        benchmark::DoNotOptimize(screenshot);
    }
}

// The same pixels scaled and encoded as the capture does, without taking them first.
void scale_encode(benchmark::State& state) {
    const QSize size = ScreenCaptureService::capturePixelSize(desktop->pixels.size(), 1.0, maxDimension);
    for (auto _ : state) {
        const QImage scaled = desktop->pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(static_cast<int>(quality * 100));
        if (!writer.write(scaled)) {
            state.SkipWithError("JPEG encoding failed");
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// Both run for two seconds of the clock: most of a capture's work is on other threads and in
// the X server, where the calling thread's processor time would not see it.
BENCHMARK(scale_encode)->MinTime(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(capture)->MinTime(2)->UseRealTime()->Unit(benchmark::kMillisecond);

bool waitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_capture needs an X display (scripts/with-test-services bench_capture)\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    Desktop shown;
    desktop = &shown;
    shown.window.move(0, 0);
    shown.window.show();
    shown.window.activateWindow();
    const auto activeIsOurs = [&] {
        const auto active = shown.windows.activeWindow();
        return shown.window.painted && active && active->id == shown.window.winId();
    };
    if (!waitUntil(activeIsOurs)) {
        std::fprintf(stderr, "bench_capture: the window did not become the active window\n");
        return 1;
    }
    const auto grabbed = shown.grabber.grab(static_cast<std::uint32_t>(shown.window.winId()));
    if (!grabbed || grabbed->image.size() != QSize(1920, 1080)) {
        std::fprintf(stderr, "bench_capture: the window could not be grabbed at 1920x1080\n");
        return 1;
    }
    shown.pixels = grabbed->image;
    return corvane::bench::runWithRatios(argc, argv,
                                         {{"capture_vs_scale_encode", "capture/min_time:2.000/real_time",
                                           "scale_encode/min_time:2.000/real_time", 1.3}});
}

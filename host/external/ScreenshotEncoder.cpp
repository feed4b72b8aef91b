#include "host/external/ScreenshotEncoder.h"

#include "host/external/JpegEncoder.h"

#include <QtCore/QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>

namespace corvane {

namespace {

// The stripes of one screenshot, scaled by whichever thread takes them first: the helpers
// that the pool runs beside the encoder, and the encoder itself whenever the stripe it needs
// next is not ready yet. Every thread stays busy, and none waits for a stripe nobody scales.
class StripeScaling {
public:
    StripeScaling(const QImage& pixels, QSize size, std::vector<ScreenshotEncoder::Stripe> stripes)
        : pixels_(pixels),
          size_(size),
          stripes_(std::move(stripes)),
          scaled_(stripes_.size()),
          done_(stripes_.size(), false) {}

    // Scales the stripes nobody took yet until none is left.
    void helpOut() {
        while (scaleNext()) {
        }
    }

    // Stripe `index`, once scaled; meanwhile the caller scales stripes nobody took yet.
    QImage take(std::size_t index) {
        if (index >= stripes_.size()) return {};
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (done_[index]) return std::exchange(scaled_[index], QImage());
            }
            if (!scaleNext()) break;
        }
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return done_[index]; });
        return std::exchange(scaled_[index], QImage());
    }

    // No stripe is started any more: the encoder gave up.
    void stop() { next_.store(stripes_.size()); }

private:
    bool scaleNext() {
        const std::size_t index = next_.fetch_add(1);
        if (index >= stripes_.size()) return false;
        const ScreenshotEncoder::Stripe& stripe = stripes_[index];
        // The source rows as an image of their own, over the same memory.
        const QImage source(pixels_.constScanLine(stripe.sourceTop), pixels_.width(), stripe.sourceRows,
                            pixels_.bytesPerLine(), pixels_.format());
        QImage scaled = source.scaled(size_.width(), stripe.rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Qt scales pixels with alpha premultiplied, and other 32-bit orders as they are.
        if (scaled.format() != QImage::Format_RGB32) scaled = std::move(scaled).convertToFormat(QImage::Format_RGB32);
        {
            std::lock_guard lock(mutex_);
            scaled_[index] = std::move(scaled);
            done_[index] = true;
        }
        ready_.notify_all();
        return true;
    }

    const QImage pixels_;
    const QSize size_;
    const std::vector<ScreenshotEncoder::Stripe> stripes_;
    std::atomic<std::size_t> next_ = 0;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<QImage> scaled_;
    std::vector<bool> done_;
};

// Hands the encoder the stripes in order, each let go once the next is asked for.
class ScaledStripes final : public JpegEncoder::Stripes {
public:
    explicit ScaledStripes(std::shared_ptr<StripeScaling> scaling) : scaling_(std::move(scaling)) {}
    ~ScaledStripes() override { scaling_->stop(); }

    const QImage& next() override {
        current_ = QImage();
        current_ = scaling_->take(next_++);
        return current_;
    }

private:
    std::shared_ptr<StripeScaling> scaling_;
    std::size_t next_ = 0;
    QImage current_;
};

}  // namespace

std::vector<std::uint8_t> ScreenshotEncoder::scaledJpeg(const QImage& pixels, QSize size, int quality) {
    if (pixels.isNull() || size.isEmpty()) return {};
    if (pixels.size() == size) return JpegEncoder::encode(pixels, quality);
    // Rows of 32-bit pixels can be cut apart as they lie (no colour table goes with them).
    const bool striped = pixels.depth() == 32 && size.width() <= pixels.width() && size.height() <= pixels.height();
    if (!striped)
        return JpegEncoder::encode(pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), quality);
    const std::vector<Stripe> cuts = stripesOf(pixels.height(), size.height());
    auto scaling = std::make_shared<StripeScaling>(pixels, size, cuts);
    // One thread of the pool is the caller's own when it runs there, as it should.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = std::min(pool->maxThreadCount() - 1, static_cast<int>(cuts.size()) - 1);
    for (int helper = 0; helper < helpers; ++helper) pool->start([scaling] { scaling->helpOut(); });
    ScaledStripes stripes(scaling);
    return JpegEncoder::encode(size, quality, stripes);
}

std::vector<ScreenshotEncoder::Stripe> ScreenshotEncoder::stripesOf(int sourceHeight, int height, int stripeRows) {
    // The shortest run of scaled rows that covers a whole number of source rows.
    const int divisor = std::gcd(sourceHeight, height);
    const int unit = height / divisor;
    const int rows = unit <= stripeRows ? stripeRows / unit * unit : stripeRows;
    const auto sourceRowOf = [&](int row) {
        return static_cast<int>(std::lround(static_cast<double>(row) * sourceHeight / height));
    };
    // Without an exact cut, the cut near the stripe's end that comes closest to one.
    const auto offCut = [&](int row) {
        const double source = static_cast<double>(row) * sourceHeight / height;
        return std::abs(source - std::round(source));
    };
    const auto bottomOf = [&](int top) {
        if (unit <= stripeRows || top + rows + rows / 4 >= height) return std::min(height, top + rows);
        int best = top + rows;
        for (int bottom = top + rows - rows / 4; bottom <= top + rows + rows / 4; ++bottom)
            if (offCut(bottom) < offCut(best)) best = bottom;
        return best;
    };
    std::vector<Stripe> stripes;
    for (int top = 0, bottom = 0; top < height; top = bottom) {
        bottom = bottomOf(top);
        const int sourceTop = sourceRowOf(top);
        const int sourceBottom = bottom == height ? sourceHeight : sourceRowOf(bottom);
        stripes.push_back({sourceTop, std::max(1, sourceBottom - sourceTop), top, bottom - top});
    }
    return stripes;
}

}  // namespace corvane

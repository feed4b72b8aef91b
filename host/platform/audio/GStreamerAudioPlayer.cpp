#include "host/platform/audio/GStreamerAudioPlayer.h"

#include "host/platform/internal/GStreamerLibrary.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <chrono>
#include <memory>
#include <string>

namespace corvane {

namespace {

// playbin's "audio" and "soft-volume" flags: no video or subtitle branch for cover art.
constexpr guint audioOnlyFlags = 0x2 | 0x10;

// The sink writes as fast as the output takes the samples instead of against a clock: the
// output paces itself, and one that takes samples faster than real time (a file, or a null
// device) still gets every sample instead of late ones being dropped. The end of the stream
// then arrives while the sink's buffer and the device's (each this long) still play.
constexpr gint64 bufferTimeMicroseconds = 100'000;
constexpr std::chrono::milliseconds drainTime{2 * bufferTimeMicroseconds / 1000};

// A clip's bytes and the GStreamer that plays them, for the pipeline's source.
struct ClipSource {
    const GStreamerLibrary* gst;
    const QByteArray audio;
};

// playbin's "source-setup": hands the clip's bytes to the appsrc it made for "appsrc://". It
// may run on a streaming thread; the bytes are never changed while the pipeline exists.
void feedSource(GstElement*, GstElement* element, gpointer data) {
    const auto& [library, audio] = *static_cast<const ClipSource*>(data);
    const GStreamerLibrary& gst = *library;
    GstAppSrc* source = GST_APP_SRC_CAST(element);
    g_object_set(source, "format", GST_FORMAT_BYTES, "size", static_cast<gint64>(audio.size()), nullptr);
    if (!audio.isEmpty()) {
        auto* held = new QByteArray(audio);
        GstBuffer* buffer = gst.gst_buffer_new_wrapped_full(
            GST_MEMORY_FLAG_READONLY, const_cast<char*>(held->constData()), static_cast<gsize>(held->size()), 0,
            static_cast<gsize>(held->size()), held, [](gpointer bytes) { delete static_cast<QByteArray*>(bytes); });
        gst.gst_app_src_push_buffer(source, buffer);
    }
    gst.gst_app_src_end_of_stream(source);
}

std::string errorText(const GStreamerLibrary& gst, GstMessage* message) {
    GError* error = nullptr;
    gst.gst_message_parse_error(message, &error, nullptr);
    std::string text = error && error->message ? error->message : "GStreamer reported an error";
    g_clear_error(&error);
    return text;
}

}  // namespace

// One clip on a playbin pipeline of its own, whose bus is read from the event loop.
class GStreamerAudioPlayer::Clip final : public SoundPlayback {
public:
    Clip(GStreamerAudioPlayer& owner, QByteArray audio, PlaybackEndCallback ended)
        : owner_(&owner), source_{nullptr, std::move(audio)}, notice_(std::move(ended)) {
        drained_.setSingleShot(true);
        drained_.callOnTimeout([this] { end(PlaybackEnd::finished()); });
    }

    ~Clip() override {
        notice_.cancel();
        if (owner_ && owner_->current_ == this) owner_->current_ = nullptr;
        release();
        busNotifier_.reset();
        if (bus_) gst().gst_object_unref(bus_);
        if (pipeline_) gst().gst_object_unref(pipeline_);
    }

    void start(const std::expected<GStreamerLibrary, std::string>& gstreamer) {
        if (!gstreamer) return end(PlaybackEnd::failedToStart(gstreamer.error()));
        source_.gst = &*gstreamer;
        pipeline_ = gst().gst_element_factory_make("playbin", nullptr);
        if (!pipeline_) return end(PlaybackEnd::failedToStart("GStreamer's playbin is not installed"));
        gst().gst_object_ref_sink(pipeline_);
        GstElement* sink = gst().gst_element_factory_make("alsasink", nullptr);
        if (!sink) return end(PlaybackEnd::failedToStart("GStreamer's ALSA output is not installed"));
        g_object_set(sink, "sync", FALSE, "buffer-time", bufferTimeMicroseconds, nullptr);
        g_object_set(pipeline_, "uri", "appsrc://", "audio-sink", sink, "flags", audioOnlyFlags, nullptr);
        g_signal_connect(pipeline_, "source-setup", G_CALLBACK(feedSource), const_cast<ClipSource*>(&source_));

        bus_ = gst().gst_element_get_bus(pipeline_);
        GPollFD pollable;
        gst().gst_bus_get_pollfd(bus_, &pollable);
        busNotifier_ = std::make_unique<QSocketNotifier>(pollable.fd, QSocketNotifier::Read);
        QObject::connect(busNotifier_.get(), &QSocketNotifier::activated, [this] { readBus(); });

        if (gst().gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            readBus();
            end(PlaybackEnd::failedToStart("GStreamer could not start playing the audio"));
        }
    }

    void stop() { end(PlaybackEnd::stopped()); }
    void detach() { owner_ = nullptr; }

private:
    // Set once the clip starts with an installed GStreamer.
    const GStreamerLibrary& gst() const { return *source_.gst; }

    void readBus() {
        while (!ended_) {
            GstMessage* message = gst().gst_bus_pop(bus_);
            if (!message) return;
            handle(message);
            gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(message));
        }
    }

    void handle(GstMessage* message) {
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ERROR: {
                std::string text = errorText(gst(), message);
                end(playing_ ? PlaybackEnd::failedWhilePlaying(std::move(text))
                             : PlaybackEnd::failedToStart(std::move(text)));
                break;
            }
            case GST_MESSAGE_EOS: drained_.start(drainTime); break;
            case GST_MESSAGE_STATE_CHANGED:
                if (GST_MESSAGE_SRC(message) == GST_OBJECT_CAST(pipeline_)) {
                    GstState state = GST_STATE_NULL;
                    gst().gst_message_parse_state_changed(message, nullptr, &state, nullptr);
                    if (state == GST_STATE_PLAYING) playing_ = true;
                }
                break;
            default: break;
        }
    }

    void end(PlaybackEnd end) {
        if (ended_) return;
        ended_ = true;
        release();
        if (!owner_) return;
        if (owner_->current_ == this) owner_->current_ = nullptr;
        notice_.post(owner_->relay_, std::move(end));
    }

    // Stops the pipeline and its streaming threads; the bus is read no more.
    void release() {
        drained_.stop();
        if (busNotifier_) busNotifier_->setEnabled(false);
        if (pipeline_) gst().gst_element_set_state(pipeline_, GST_STATE_NULL);
    }

    GStreamerAudioPlayer* owner_;
    ClipSource source_;
    PlaybackEndNotice notice_;
    GstElement* pipeline_ = nullptr;
    GstBus* bus_ = nullptr;
    std::unique_ptr<QSocketNotifier> busNotifier_;
    QTimer drained_;
    bool playing_ = false;
    bool ended_ = false;
};

GStreamerAudioPlayer::GStreamerAudioPlayer(std::string library) : library_(std::move(library)) {}

GStreamerAudioPlayer::~GStreamerAudioPlayer() {
    if (current_) current_->detach();
}

std::unique_ptr<SoundPlayback> GStreamerAudioPlayer::play(QByteArray audio, PlaybackEndCallback ended) {
    if (current_) current_->stop();
    auto clip = std::make_unique<Clip>(*this, std::move(audio), std::move(ended));
    current_ = clip.get();
    clip->start(GStreamerLibrary::open(library_));
    return clip;
}

}  // namespace corvane

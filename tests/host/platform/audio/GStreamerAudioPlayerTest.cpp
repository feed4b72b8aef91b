/*
 * Plays real MP3 data through GStreamerAudioPlayer and checks both how each clip reports its end
 * and what sound reached the captured output. The fixture encodes a one-second tone with
 * GStreamer, and its play() starts a clip and runs the event loop until the end is reported. A
 * clip reports only while its handle is held, so tests that expect an end keep the handle. The
 * final test gives the player libraries it cannot use.
 */
#include "host/platform/audio/GStreamerAudioPlayer.h"
#include "tests/host/platform/audio/SoundCapture.h"
#include "tests/host/support/EventLoop.h"

#include <gmock/gmock.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <QtCore/QFile>

#include <optional>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;

// An MP3 of a 440 Hz tone, made by GStreamer's own encoder.
QByteArray mp3Tone(const QString& folder, double seconds) {
    if (!gst_init_check(nullptr, nullptr, nullptr)) return {};
    const QString file = folder + QStringLiteral("/tone.mp3");
    // One second gives 44100 / 1024 = 43.07, cut to 43 buffers: 44032 samples, or about 0.998
    // seconds.
    const int buffers = static_cast<int>(seconds * 44100 / 1024);
    const QString description = QStringLiteral(
                                    "audiotestsrc num-buffers=%1 samplesperbuffer=1024 freq=440 ! "
                                    "audio/x-raw,rate=44100 ! audioconvert ! lamemp3enc ! filesink location=%2")
                                    .arg(buffers)
                                    .arg(file);
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), nullptr);
    if (!pipeline) return {};
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // The file is complete only once the end of the stream has come through the pipeline. An error
    // or ten seconds without an end also go on from here, with whatever was written.
    GstMessage* done = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                                  static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (done) gst_message_unref(done);
    gst_object_unref(bus);
    // A pipeline has to be back in the NULL state before its last reference goes; this also closes
    // the file that is read next.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    QFile encoded(file);
    return encoded.open(QIODevice::ReadOnly) ? encoded.readAll() : QByteArray();
}

class GStreamerAudioPlayerTest : public SoundOutputTest {
protected:
    // Declared before the player, so it is destroyed after it.
    std::optional<SoundCapture> sound;
    GStreamerAudioPlayer player;
    QByteArray tone;

    void SetUp() override {
        SoundOutputTest::SetUp();
        // A skip in the base class only returns from its own SetUp(), so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        sound.emplace();
        tone = mp3Tone(sound->home().path(), 1.0);
        ASSERT_FALSE(tone.isEmpty());
    }

    std::optional<PlaybackEnd> play(const QByteArray& audio) {
        std::optional<PlaybackEnd> end;
        // The handle stays in scope during the wait; letting it go would silence the callback. If
        // the wait runs out, the returned end is absent.
        const auto clip = player.play(audio, [&](PlaybackEnd ended) { end = ended; });
        EXPECT_TRUE(waitUntil([&] { return end.has_value(); }));
        return end;
    }
};

TEST_F(GStreamerAudioPlayerTest, PlaysAnMP3ToTheEnd) {
    EXPECT_EQ(play(tone), PlaybackEnd::finished());
    const auto played = sound->measure();
    ASSERT_TRUE(played);
    // All of it: the output takes samples faster than real time, and the sink fills the gaps
    // with silence.
    EXPECT_GT(played->audibleSeconds, 0.95);
    // Tells the tone from silence or a very faint signal, which the length alone might not.
    EXPECT_GT(played->rmsAmplitude, 0.1);
}

TEST_F(GStreamerAudioPlayerTest, BytesThatAreNoAudioFailToStart) {
    // Text, no bytes at all and a block of zeros: each must end with a message, not leave the
    // caller waiting.
    for (const QByteArray& bytes :
         {QByteArray("<html><body>Not found</body></html>"), QByteArray(), QByteArray(4096, '\0')}) {
        const auto end = play(bytes);
        ASSERT_TRUE(end) << bytes.size();
        EXPECT_EQ(end->kind, PlaybackEnd::Kind::failedToStart) << bytes.size() << ": " << end->message;
        EXPECT_FALSE(end->message.empty());
    }
    // None of the three inputs left any sound in the capture.
    EXPECT_FALSE(sound->measure());
}

TEST_F(GStreamerAudioPlayerTest, AnOutputThatCannotBeOpenedFailsToStart) {
    // The tone itself is playable, so the failure comes from the output.
    sound->breakOutput();
    const auto end = play(tone);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, PlaybackEnd::Kind::failedToStart) << end->message;
}

TEST_F(GStreamerAudioPlayerTest, ANewClipStopsTheOneStillPlaying) {
    std::optional<PlaybackEnd> firstEnd;
    // The handle is kept so that the first clip can still report that it was stopped; the second
    // one then plays to its end.
    const auto first = player.play(tone, [&](PlaybackEnd end) { firstEnd = end; });
    EXPECT_EQ(play(tone), PlaybackEnd::finished());
    EXPECT_EQ(firstEnd, PlaybackEnd::stopped());
}

TEST_F(GStreamerAudioPlayerTest, AClipWhoseHandleIsGoneReportsNothing) {
    bool told = false;
    // Drops the handle at once, before the event loop has run again.
    player.play(tone, [&](PlaybackEnd) { told = true; }).reset();
    // Leaves time for a late report, which would set the flag.
    processEventsFor(300ms);
    EXPECT_FALSE(told);
    // The abandoned clip must not block the player for the next one.
    EXPECT_EQ(play(tone), PlaybackEnd::finished());
}

// GStreamer is opened at the first clip: without it (or with a library that lacks what the player
// calls) every clip fails to start and says why, and nothing crashes.
TEST(GStreamerAudioPlayerWithoutGStreamer, EveryClipFailsToStartAndSaysWhy) {
    struct Case {
        const char* library;
        const char* why;
    };
    // The first library does not exist, and its name must appear in the message. The second is a
    // real GStreamer library without the function named, so loading works but the lookup fails.
    for (const auto& [library, why] : {Case{"libcorvane-absent-gstreamer.so.0", "libcorvane-absent-gstreamer.so.0"},
                                       Case{"libgstbase-1.0.so.0", "lacks gst_app_src_push_buffer"}}) {
        GStreamerAudioPlayer player(library);
        // The second round checks that a failed opening is reported again for the next clip, with
        // the same reason.
        for (int clip = 0; clip < 2; ++clip) {
            std::optional<PlaybackEnd> end;
            const auto playback = player.play(QByteArray("ID3"), [&](PlaybackEnd ended) { end = ended; });
            ASSERT_TRUE(waitUntil([&] { return end.has_value(); })) << library;
            EXPECT_EQ(end->kind, PlaybackEnd::Kind::failedToStart) << library;
            EXPECT_THAT(end->message, testing::HasSubstr("GStreamer is not available")) << library;
            EXPECT_THAT(end->message, testing::HasSubstr(why));
        }
    }
}

}  // namespace
}  // namespace corvane::host_test

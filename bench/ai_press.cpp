// An AI press with the screen as context builds its request around a screenshot (a
// 1536-pixel JPEG, base64 in JSON), sends it to the model and reads the answer; all of that
// should cost little more than posting the same request body bare with the network access
// manager. The model server is a local fake on a thread of its own; the answer is pasted into
// a simulated desktop.
#include "bench/support/Ratio.h"
#include "host/actions/AIAction.h"
#include "host/config/HostConfigReading.h"
#include "host/external/AIService.h"
#include "host/platform/http/QtHttpClient.h"
#include "host/platform/time/SystemClock.h"
#include "tests/host/actions/SimulatedKeyboardDesk.h"
#include "tests/host/support/ThreadedFakeHttpServer.h"
#include "tests/host/support/simulated/SimulatedAudioPlayer.h"
#include "tests/host/support/simulated/SimulatedScreenCapture.h"
#include "tests/host/support/simulated/SimulatedSelectionCapture.h"
#include "tests/host/support/simulated/SimulatedSpeechSynthesizer.h"

#include <benchmark/benchmark.h>

#include <qcoro/qcoronetworkreply.h>
#include <QtCore/QBuffer>
#include <QtCore/QLoggingCategory>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <random>
#include <stdexcept>

namespace {

using namespace corvane;

constexpr const char* answer = R"({"content":[{"type":"text","text":"The window shows a build log."}],)"
                               R"("usage":{"input_tokens":1650,"output_tokens":9}})";
// Requests are forgotten by the server this often, so a long run keeps its memory flat.
constexpr int clearEvery = 32;

// A window-like picture at the default longest side: flat panels, lines of "text" and a
// photo-like area, encoded as the capture would encode it.
Screenshot screenshot() {
    QImage image(1536, 922, QImage::Format_RGB32);
    image.fill(QColor(246, 246, 246));
    QPainter painter(&image);
    painter.fillRect(0, 0, 1536, 52, QColor(60, 60, 68));
    std::minstd_rand random(7);
    for (int line = 0; line < 40; ++line) {
        for (int word = 0, x = 24; word < 14; ++word) {
            const int width = 20 + static_cast<int>(random() % 70);
            painter.fillRect(x, 80 + line * 20, width, 10, QColor(30, 30, 30, 200));
            x += width + 8;
        }
    }
    painter.end();
    for (int y = 560; y < 900; ++y)
        for (int x = 900; x < 1500; ++x) image.setPixel(x, y, qRgb(x % 256, static_cast<int>(random() % 256), y % 256));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return {std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()), "image/jpeg"};
}

struct DeckReading final : HostConfigReading {
    const std::optional<Config>& configured() const override { return deck; }
    const std::optional<Config>& effective() const override { return deck; }
    std::optional<Config> deck;
};

struct Setup {
    host_test::ThreadedFakeHttpServer server{
        [](const host_test::FakeHttpRequest&) { return host_test::FakeHttpReply::json(200, answer); }};
    QNetworkAccessManager network;
    SystemClock clock;
    QtHttpClient http{clock};
    host_test::SimulatedKeyboardDesk desk;
    SimulatedScreenCapture screen;
    SimulatedSelectionCapture selection;
    SecretResolver secrets;
    SimulatedAudioPlayer player;
    SimulatedSpeechSynthesizer synthesizer;
    AIService ai{screen, selection, secrets,     http,
                 clock,  player,    synthesizer, AIService::ServiceHosts{QUrl(server.baseAddress()), {}}};
    DeckReading reading;
    AIAction action{ai, desk.injector, reading};
    ButtonConfig button;
    QByteArray sentBody;

    Setup() {
        screen.setResult(screenshot());
        Config config;
        config.ai = AIConfig{};
        config.ai->llm.provider = "claude";
        config.ai->llm.model = "claude-sonnet";
        config.ai->llm.apiKey = "sk-ant-bench";
        config.ai->llm.systemPrompt = "Answer in one sentence.";
        reading.deck = std::move(config);
        button.id = "explain";
        button.action = "ai";
        button.prompt = "What does this window show?";
        button.context = std::vector<std::string>{"app", "screen"};
        button.output = "inject";
        if (!press()) throw std::runtime_error("the AI press failed");
        sentBody = server.requests().front().body;
    }

    bool press() {
        MacContext context;
        context.frontmostAppName = "Terminal";
        return QCoro::waitFor(action.executeAI(button, context)).has_value();
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void ai_press(benchmark::State& state) {
    Setup& s = setup();
    int count = 0;
    for (auto _ : state) {
        if (!s.press()) {
            state.SkipWithError("the AI press failed");
            break;
        }
        if (++count % clearEvery == 0) s.server.clearRequests();
    }
    state.counters["request_bytes"] = static_cast<double>(s.sentBody.size());
}

QCoro::Task<QByteArray> bareExchange(QNetworkAccessManager& network, QNetworkRequest request, QByteArray body) {
    QNetworkReply* reply = network.post(request, body);
    co_await reply;
    const QByteArray answerBody = reply->readAll();
    reply->deleteLater();
    co_return answerBody;
}

// The same body posted to the same server, the reply read, nothing else.
void bare_post(benchmark::State& state) {
    Setup& s = setup();
    QNetworkRequest request(QUrl(s.server.baseAddress() + QStringLiteral("/v1/messages")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    int count = 0;
    for (auto _ : state) {
        const QByteArray reply = QCoro::waitFor(bareExchange(s.network, request, s.sentBody));
        benchmark::DoNotOptimize(reply);
        if (++count % clearEvery == 0) s.server.clearRequests();
    }
}

BENCHMARK(bare_post)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(ai_press)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    setup();
    return corvane::bench::runWithRatios(
        argc, argv, {{"ai_press_vs_bare_post", "ai_press/min_time:2.000", "bare_post/min_time:2.000", 1.5}});
}

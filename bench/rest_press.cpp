// A REST button press (its secret placeholder resolved from a keyring in memory, a GET with the
// deck's headers sent by the REST service, which makes a network access manager per attempt)
// against a bare GET of the same URL with the same headers through a fresh network access
// manager. The server is a local fake on a thread of its own.
//
// Also the memory of presses whose answer never ends: the host's resident memory after ten
// presses stopped at the answer cap, against its resident memory before them.

#include "bench/support/Ratio.h"
#include "host/actions/RestApiAction.h"
#include "host/external/RestApiService.h"
#include "host/external/SecretResolver.h"
#include "host/external/SecretsStore.h"
#include "host/platform/http/QtHttpClient.h"
#include "host/platform/time/SystemClock.h"
#include "tests/host/support/ThreadedFakeHttpServer.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcoronetworkreply.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <algorithm>
#include <stdexcept>

namespace {

using namespace corvane;

// Requests are forgotten by the server this often, so a long run keeps its memory flat.
constexpr int clearEvery = 32;
constexpr const char* token = "tok-3f9a1c77e2";

struct Setup {
    host_test::ThreadedFakeHttpServer server{[](const host_test::FakeHttpRequest&) {
        return host_test::FakeHttpReply::json(200, R"({"button":"p1000-b20","pressed":true})");
    }};
    SimulatedSecretStore keyring;
    SecretsStore secretsStore{keyring};
    SecretResolver secrets{secretsStore};
    SystemClock clock;
    QtHttpClient http{clock};
    RestApiService service{http, clock};
    RestApiAction action{service, secrets};
    ButtonConfig button;

    Setup() {
        if (!secretsStore.saveSecret("api_token", token)) throw std::runtime_error("the secret cannot be saved");
        button.id = "p1000-b20";
        button.action = "restApi";
        button.httpMethod = "GET";
        button.httpURL = url().toStdString();
        button.httpHeaders = std::map<std::string, std::string>{{"Content-Type", "application/json"},
                                                                {"Authorization", "Bearer $secret{api_token}"}};
        button.timeoutSeconds = 10;
        if (!press()) throw std::runtime_error("the REST press failed");
        if (server.requests().front().header("Authorization") != QByteArray("Bearer ") + token)
            throw std::runtime_error("the secret did not reach the server");
    }

    QString url() const { return server.baseAddress() + QStringLiteral("/v1/buttons/p1000-b20?source=deck"); }

    bool press() { return QCoro::waitFor(action.executeRestApi(button)).has_value(); }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return 0;
}

struct MemoryFigures {
    long idleKiB = 0;
    long afterKiB = 0;
};
MemoryFigures cappedFigures;

// Ten presses whose answers never end (each must fail at the cap) in each run; the resident
// memory taken before the first run, and the most it is after any run.
void rest_capped_rss(benchmark::State& state) {
    constexpr int presses = 10;
    host_test::ThreadedFakeHttpServer endless{
        [](const host_test::FakeHttpRequest&) { return host_test::FakeHttpReply::endlessBody(); }};
    Setup& s = setup();
    ButtonConfig button = s.button;
    button.httpURL = (endless.baseAddress() + QStringLiteral("/v1/feed?key=$secret{api_token}")).toStdString();
    static const long idle = residentKiB();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < presses; ++i) {
            const ActionOutcome outcome = QCoro::waitFor(s.action.executeRestApi(button));
            if (outcome || outcome.error().kind != InjectionError::Case::restApiResponseTooLarge) {
                state.SkipWithError("a press against the endless answer did not fail at the cap");
                return;
            }
        }
        // What the presses left behind: replies and managers deleted later go first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        cappedFigures = {idle, std::max(cappedFigures.afterKiB, residentKiB())};
    }
    state.counters["idle_mb"] = static_cast<double>(cappedFigures.idleKiB) / 1024;
    state.counters["after_mb"] = static_cast<double>(cappedFigures.afterKiB) / 1024;
}

QCoro::Task<QByteArray> bareGet(QNetworkRequest request) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(request);
    co_await reply;
    const QByteArray body = reply->readAll();
    delete reply;
    co_return body;
}

void rest_press(benchmark::State& state) {
    Setup& s = setup();
    int count = 0;
    for (auto _ : state) {
        if (!s.press()) {
            state.SkipWithError("the REST press failed");
            break;
        }
        if (++count % clearEvery == 0) s.server.clearRequests();
    }
}

// The same GET with the resolved headers, the reply read, nothing else.
void bare_get(benchmark::State& state) {
    Setup& s = setup();
    QNetworkRequest request{QUrl(s.url())};
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", QByteArray("Bearer ") + token);
    int count = 0;
    for (auto _ : state) {
        const QByteArray reply = QCoro::waitFor(bareGet(request));
        benchmark::DoNotOptimize(reply);
        if (++count % clearEvery == 0) s.server.clearRequests();
    }
}

BENCHMARK(bare_get)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(rest_press)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(rest_capped_rss)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    setup();
    const int status = corvane::bench::runWithRatios(
        argc, argv, {{"rest_press_vs_bare_get", "rest_press/min_time:2.000", "bare_get/min_time:2.000", 1.3}});
    if (cappedFigures.idleKiB == 0) return status;
    corvane::bench::printRatio("rest_capped_rss_vs_idle",
                               static_cast<double>(cappedFigures.afterKiB) / static_cast<double>(cappedFigures.idleKiB),
                               1.3);
    return status;
}

// The phone link in a process of its own (corvane_phone_link_host) against clients that try to
// make it hold memory, write its log or keep phones out, on 127.0.0.1 and other loopback source
// addresses. Each attack is a bounded loop; meanwhile the memory the host holds stays under a
// bound, a paired phone keeps being answered and the log grows little; afterwards the memory
// comes back near its idle size. Every wait is for an event, with a generous bound.

#include "core/codec/JSONText.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LiveHeapFigures.h"
#include "tests/host/support/RawWebSocketClient.h"
#include "tests/host/support/ServiceProcess.h"
#include "tests/host/support/TestPhone.h"

#include <gtest/gtest.h>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view pairingCode = "907815";
// What the host may hold beyond its idle size while attacked, and once the attack is over.
constexpr long attackAllowanceKiB = 48 * 1024;
constexpr long settledAllowanceKiB = 4 * 1024;
// What an attack may add to the host's log.
constexpr qint64 logAllowanceBytes = 24 * 1024;
// How long an attack loop runs at most. Every attack ends by itself well before: a busy machine
// can take half a minute over the unread pings alone (filling the kernel's buffers and the
// host's queue, then its 10 s of grace), with the paired phone's pings taking seconds each.
constexpr auto attackBound = 120s;

QHostAddress loopback(int last) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(last)); }

class PhoneLinkUnderAttackTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_.setProgram(QStringLiteral(CORVANE_PHONE_LINK_HOST));
        host_.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CORVANE_LIVE_HEAP_FIGURES"), heapFigures_);
        host_.setProcessEnvironment(environment);
        // The host's log is counted; CORVANE_SHOW_HOST_LOG shows it too.
        QObject::connect(&host_, &QProcess::readyReadStandardError, [this] {
            const QByteArray log = host_.readAllStandardError();
            logBytes_ += log.size();
            if (qEnvironmentVariableIsSet("CORVANE_SHOW_HOST_LOG")) std::fputs(log.constData(), stderr);
        });
        host_.start();
        ASSERT_TRUE(host_.waitForStarted(serviceStartTimeoutMs));
        // Until it listens: a sanitized build on a busy machine takes seconds.
        ASSERT_TRUE(waitUntil([&] { return host_.canReadLine() || host_.state() == QProcess::NotRunning; },
                              std::chrono::milliseconds(desktopWaitBound)));
        const QByteArray line = host_.readLine().trimmed();
        ASSERT_TRUE(line.startsWith("port ")) << line.toStdString();
        port_ = static_cast<std::uint16_t>(line.mid(5).toUInt());

        witness_ = std::make_unique<TestPhone>(port_);
        ASSERT_EQ(witness_->authenticate(pairingCode), (JSONObject{{"success", true}}));
        for (int round = 0; round < 20; ++round) ASSERT_TRUE(witnessAnswers());
#if defined(CORVANE_ADDRESS_SANITIZER)
        ASSERT_TRUE(waitUntil([&] { return heap_.liveBytes() > 0; })) << "the host does not note its live heap";
#endif
        idleKiB_ = heldKiB();
        peakKiB_ = idleKiB_;
        resetPeak();
        logAtStart_ = logBytes_;
    }

    void TearDown() override {
        witness_.reset();
        stopServiceProcess(host_);
    }

    // What the host holds now, and at most since resetPeak(), in KiB: its resident size, or
    // under AddressSanitizer its live heap (see LiveHeapFigures.h). The peak is kept between
    // the samples too, by the kernel or by the host.
#if defined(CORVANE_ADDRESS_SANITIZER)
    long heldKiB() const { return static_cast<long>(heap_.liveBytes() / 1024); }
    long peakHeldKiB() const { return static_cast<long>(heap_.peakBytes() / 1024); }
    void resetPeak() { heap_.resetPeak(); }
#else
    // A figure of the host's /proc status ("VmRSS:", "VmHWM:"), in KiB.
    long statusKiB(const QByteArray& field) const {
        QFile status(QStringLiteral("/proc/%1/status").arg(host_.processId()));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').front().toLong();
        }
        return 0;
    }
    long heldKiB() const { return statusKiB("VmRSS:"); }
    long peakHeldKiB() const { return statusKiB("VmHWM:"); }
    void resetPeak() {
        QFile peakReset(QStringLiteral("/proc/%1/clear_refs").arg(host_.processId()));
        if (peakReset.open(QIODevice::WriteOnly)) peakReset.write("5");
    }
#endif

    // Notes the host's memory now; true while it is within the attack's allowance.
    bool sample() {
        peakKiB_ = std::max({peakKiB_, heldKiB(), peakHeldKiB()});
        return peakKiB_ <= idleKiB_ + attackAllowanceKiB;
    }

    // A ping of the paired phone is answered; its round trip is noted. The attacker's flood
    // can hold the host up: a sanitized host on a busy machine has taken over 30 s over the
    // unread pings' buffer before answering, so the wait is the attack's own bound.
    bool witnessAnswers() {
        QElapsedTimer timer;
        timer.start();
        const std::string id = witness_->request("client.ping");
        const JSONValue answer = witness_->response(id, attackBound);
        const JSONValue* result = answer.find("result");
        roundTrips_.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        return result && result->find("pong");
    }

    // Runs `step` until it says the attack is over, sampling memory and asking the paired
    // phone every 50 steps; bounded by attackBound.
    template <class Step>
    void attack(Step step) {
        roundTrips_.clear();
        QDeadlineTimer deadline(attackBound);
        for (long count = 0; !deadline.hasExpired(); ++count) {
            const bool more = step();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            EXPECT_TRUE(sample()) << "memory held " << peakKiB_ << " KiB, idle " << idleKiB_ << " KiB";
            if (count % 50 == 0) {
                EXPECT_TRUE(witnessAnswers()) << "the paired phone was not answered";
            }
            if (!more) break;
        }
        EXPECT_FALSE(deadline.hasExpired()) << "the attack did not end within its bound";
        EXPECT_TRUE(witnessAnswers());
    }

    // After the attack: the memory comes back near its idle size, and the log grew little.
    void expectRecovery(const char* name) {
        const bool settled = waitUntil([&] { return heldKiB() <= idleKiB_ + settledAllowanceKiB; }, 20s);
        std::sort(roundTrips_.begin(), roundTrips_.end());
        const double slowest = roundTrips_.empty() ? 0 : roundTrips_.back();
        std::printf("attack %s: idle %ld KiB, peak %ld KiB, after %ld KiB, log %lld bytes, slowest ping %.1f ms\n",
                    name, idleKiB_, peakKiB_, heldKiB(), static_cast<long long>(logBytes_ - logAtStart_), slowest);
        EXPECT_TRUE(settled) << "memory held stayed at " << heldKiB() << " KiB, idle " << idleKiB_ << " KiB";
        EXPECT_LE(logBytes_ - logAtStart_, logAllowanceBytes);
    }

    QTemporaryDir heapFolder_;
    const QString heapFigures_ = heapFolder_.filePath(QStringLiteral("live-heap"));
    LiveHeapFigures heap_{heapFigures_.toStdString()};
    QProcess host_;
    std::uint16_t port_ = 0;
    std::unique_ptr<TestPhone> witness_;
    long idleKiB_ = 0;
    long peakKiB_ = 0;
    qint64 logBytes_ = 0;
    qint64 logAtStart_ = 0;
    std::vector<double> roundTrips_;
};

// Sends `payload` bytes in chunks while the socket keeps up; true while there is more to send.
bool feed(RawWebSocketClient& client, qint64& left, const QByteArray& chunk) {
    if (!client.isConnected() || left <= 0) return false;
    if (client.socket().bytesToWrite() < 1024 * 1024) {
        const QByteArray piece = chunk.left(static_cast<qsizetype>(std::min<qint64>(left, chunk.size())));
        client.socket().write(piece);
        left -= piece.size();
    }
    return true;
}

TEST_F(PhoneLinkUnderAttackTest, UnfinishedFramesOfAGibibyteOrJustUnderTheLimit) {
    // Five clients announce 1 GiB frames and stream their payload; four announce frames of the
    // largest size allowed and stop one byte short. Nine addresses, so each gets one of the
    // places the paired phone leaves.
    constexpr std::uint64_t largestFrame = 4'194'304;
    std::vector<std::unique_ptr<RawWebSocketClient>> clients;
    std::vector<qint64> left;
    for (int index = 0; index < 9; ++index) {
        clients.push_back(std::make_unique<RawWebSocketClient>(loopback(2 + index)));
        ASSERT_TRUE(clients.back()->connectTo(port_));
        const bool huge = index < 5;
        clients.back()->socket().write(RawWebSocketClient::frameHeader(huge ? std::uint64_t{1} << 30 : largestFrame));
        left.push_back(huge ? qint64{256} << 20 : static_cast<qint64>(largestFrame) - 1);
    }
    const QByteArray chunk(64 * 1024, 'x');
    attack([&] {
        bool more = false;
        for (std::size_t index = 0; index < clients.size(); ++index) {
            // A client whose window has closed sends no more: the host takes nothing from it.
            const bool stalled = clients[index]->socket().bytesToWrite() >= 1024 * 1024;
            if (feed(*clients[index], left[index], chunk) && !stalled) more = true;
        }
        return more;
    });
    // The loop ends once every client is done or stalled, which may be before the host has read
    // the headers it refuses.
    for (int index = 0; index < 5; ++index)
        EXPECT_TRUE(clients[index]->waitForDisconnect()) << "a 1 GiB frame stays open";
    clients.clear();
    expectRecovery("unfinished frames");
}

TEST_F(PhoneLinkUnderAttackTest, PingsWhoseAnswersAreNeverRead) {
    // Before authenticating: closed once it sent more than authenticating takes.
    RawWebSocketClient stranger(loopback(2));
    ASSERT_TRUE(stranger.connectTo(port_));
    ASSERT_TRUE(stranger.waitForUpgrade());
    stranger.stopReading();
    const QByteArray ping = RawWebSocketClient::frame(RawWebSocketClient::textOpcode,
                                                      R"({"jsonrpc":"2.0","id":"p","method":"client.ping"})");
    for (int index = 0; index < 100; ++index) stranger.socket().write(ping);
    EXPECT_TRUE(stranger.waitForDisconnect());

    // A paired client that stops reading: its answers wait, the host stops reading it, then closes it.
    RawWebSocketClient paired(loopback(3));
    ASSERT_TRUE(paired.connectTo(port_));
    ASSERT_TRUE(paired.authenticate(std::string(pairingCode)));
    paired.stopReading();
    QByteArray batch;
    long next = 0;
    attack([&] {
        if (!paired.isConnected()) return false;
        if (paired.socket().bytesToWrite() < 256 * 1024) {
            batch.clear();
            for (int index = 0; index < 1000; ++index) {
                batch +=
                    RawWebSocketClient::frame(RawWebSocketClient::textOpcode,
                                              QByteArrayLiteral(R"({"jsonrpc":"2.0","method":"client.ping","id":"n)") +
                                                  QByteArray::number(++next) + "\"}");
            }
            paired.socket().write(batch);
        }
        return true;
    });
    EXPECT_FALSE(paired.isConnected());
    expectRecovery("unread pings");
}

TEST_F(PhoneLinkUnderAttackTest, ConfigRequestsFloodedBeforeAuthenticating) {
    // A client that reads its answers, asks for the deck without authenticating, and comes back
    // each time it is closed.
    long next = 0;
    auto batch = [&] {
        QByteArray asks;
        for (int index = 0; index < 200; ++index) {
            asks += RawWebSocketClient::frame(
                RawWebSocketClient::textOpcode,
                QByteArrayLiteral(R"({"jsonrpc":"2.0","method":"client.get_config","id":"c)") +
                    QByteArray::number(++next) + "\"}");
        }
        return asks;
    };
    std::unique_ptr<RawWebSocketClient> client;
    int connections = 0;
    attack([&] {
        if (!client || !client->isConnected()) {
            if (connections == 30) return false;
            ++connections;
            client = std::make_unique<RawWebSocketClient>(loopback(2));
            if (!client->connectTo(port_) || !client->waitForUpgrade()) return true;
        }
        client->takeMessages();
        if (client->isConnected() && client->socket().bytesToWrite() < 256 * 1024) client->socket().write(batch());
        return true;
    });
    client.reset();
    expectRecovery("config flood before authenticating");
}

TEST_F(PhoneLinkUnderAttackTest, AHandshakeThatNeverEnds) {
    std::vector<std::unique_ptr<RawWebSocketClient>> clients;
    std::vector<qint64> left;
    for (int index = 0; index < 3; ++index) {
        clients.push_back(std::make_unique<RawWebSocketClient>(loopback(2 + index)));
        clients.back()->socket().connectToHost(QHostAddress::LocalHost, port_);
        ASSERT_TRUE(clients.back()->socket().waitForConnected(10000));
        clients.back()->socket().write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        left.push_back(qint64{64} << 20);
    }
    const QByteArray header = "X-Padding: " + QByteArray(1000, 'a') + "\r\n";
    QByteArray chunk;
    while (chunk.size() < 64 * 1024) chunk += header;
    attack([&] {
        bool more = false;
        for (std::size_t index = 0; index < clients.size(); ++index) {
            if (feed(*clients[index], left[index], chunk)) more = true;
        }
        return more;
    });
    for (const auto& client : clients) EXPECT_FALSE(client->isConnected());
    clients.clear();
    expectRecovery("endless handshake");
}

TEST_F(PhoneLinkUnderAttackTest, ANewPhonePairsWhileOneAddressSquats) {
    // One machine opens every place it can and never answers the challenge.
    std::vector<std::unique_ptr<RawWebSocketClient>> squatters;
    for (int index = 0; index < 10; ++index) {
        squatters.push_back(std::make_unique<RawWebSocketClient>(loopback(2)));
        squatters.back()->connectTo(port_);
    }
    const auto upgraded =
        std::ranges::count_if(squatters, [](const auto& squatter) { return squatter->waitForUpgrade(); });
    EXPECT_EQ(upgraded, 3);

    TestPhone newcomer(port_);
    ASSERT_TRUE(newcomer.connected());
    EXPECT_EQ(newcomer.authenticate(pairingCode), (JSONObject{{"success", true}}));
    EXPECT_TRUE(witnessAnswers());
    squatters.clear();
    expectRecovery("squatting");
}

// Whether this machine has an IPv6 loopback (the host then listens on ::1 too).
bool hasIPv6Loopback() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

TEST_F(PhoneLinkUnderAttackTest, NewPhonesPairWhileAddressesChurnSquatAndWebPagesKnock) {
    // Three addresses hold every place they can and never answer the challenge; ::1 is one of
    // them where the machine has it.
    std::vector<QHostAddress> squatting{loopback(2), loopback(3)};
    if (hasIPv6Loopback()) {
        squatting.push_back(QHostAddress::LocalHostIPv6);
    } else {
        std::printf("no IPv6 loopback: ::1 left out\n");
        squatting.push_back(loopback(4));
    }
    std::vector<std::unique_ptr<RawWebSocketClient>> squatters;
    for (const QHostAddress& source : squatting) {
        for (int place = 0; place < 3; ++place) {
            squatters.push_back(std::make_unique<RawWebSocketClient>(source));
            ASSERT_TRUE(squatters.back()->connectTo(port_));
            EXPECT_TRUE(squatters.back()->waitForUpgrade());
        }
    }
    // Another connects and closes until its window is used up.
    int churned = 0;
    for (int attempt = 0; attempt < 60; ++attempt) {
        RawWebSocketClient churn(loopback(5));
        if (churn.connectTo(port_) && churn.waitForUpgrade()) {
            ++churned;
            continue;
        }
        if (churned >= 20) break;
        // The host had not yet seen its earlier connections end.
        processEventsFor(300ms);
    }
    EXPECT_EQ(churned, 20);
    // A web page in a browser is refused before its handshake.
    RawWebSocketClient page(loopback(6));
    page.setExtraHeaders("Origin: http://192.168.1.20\r\n");
    page.startConnecting(port_);
    EXPECT_TRUE(waitUntil([&] { return page.isClosed(); }));
    EXPECT_TRUE(page.handshakeStatus().startsWith("HTTP/1.1 403"));
    // New phones still pair, one after the other.
    for (int pairing = 0; pairing < 5; ++pairing) {
        RawWebSocketClient newcomer(loopback(7));
        ASSERT_TRUE(newcomer.connectTo(port_));
        ASSERT_TRUE(newcomer.waitForUpgrade()) << "pairing " << pairing;
        EXPECT_TRUE(newcomer.authenticate(std::string(pairingCode))) << "pairing " << pairing;
    }
    EXPECT_TRUE(witnessAnswers());
    squatters.clear();
    expectRecovery("churn and squatting");
}

}  // namespace
}  // namespace corvane::host_test

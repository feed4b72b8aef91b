// A long transcript history over the phone link: the histories read from the files under a
// temporary home, phones that pair and hear of a save, with time simulated.

#include "core/codec/JSONText.h"
#include "host/config/TranscriptionHistories.h"
#include "host/server/ClientConnection.h"
#include "tests/host/server/PhoneLinkFixture.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

namespace corvane::host_test {
namespace {

// The stamp of the transcript `index` minutes into 2026.
std::string stampOf(int index) {
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    return start.addSecs(60LL * index).toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
}

class PhoneLinkTranscriptionHistoryTest : public PhoneLinkFixture {
protected:
    void SetUp() override {
        server->requestServices().transcriptions = &histories;
        startServer();
    }

    TranscriptionFiles files() { return TranscriptionFiles(home.path(), clock, LocalDates("en_US", "UTC")); }
    // Shows the history of "hello" on its page, as a load with a "transcriptions" source does.
    void showHistory() {
        Config deck = phoneLinkDeck();
        ProviderConfig source;
        source.type = "transcriptions";
        source.buttonId = "hello";
        histories.attach(DiscoveryConfig{{source}}, deck);
        configState.installConfigured(deck);
        configState.installEffective(deck);
    }

    TranscriptionHistories histories{configState, files()};
};

// 399 transcripts of 45 KB make a history of 18 MB, more than may wait to be sent to a phone
// (16 MiB): sent whole it would close every phone. The newest entries that fit one message go.
TEST_F(PhoneLinkTranscriptionHistoryTest, AHistoryTooLongForOneMessageSendsItsNewestEntriesAndClosesNoPhone) {
    const std::string text(45'000, 'w');
    TranscriptionFiles writer = files();
    for (int index = 0; index < 399; ++index) ASSERT_TRUE(writer.save(text, "hello", stampOf(index)));
    showHistory();

    auto saving = pairedPhone();
    auto other = pairedPhone();
    const std::string newest = stampOf(399);
    const std::string id = saving->request(
        "client.save_transcription", JSONObject{{"text", "Buy milk"}, {"buttonId", "hello"}, {"timestamp", newest}});
    EXPECT_EQ(resultOf(saving->response(id)), (JSONObject{{"buttonId", "hello"}, {"success", true}}));
    for (TestPhone* phone : {saving.get(), other.get()}) {
        const JSONObject updated = phone->notification("event.transcriptions_updated");
        const JSONValue* data = updated.find("data");
        ASSERT_NE(data, nullptr);
        const JSONValue& entries = *data->find("entries");
        ASSERT_TRUE(entries.isArray());
        ASSERT_GT(entries.asArray().size(), 80u);
        EXPECT_LT(entries.asArray().size(), 400u);
        EXPECT_EQ(*entries.asArray().front().find("timestamp"), JSONValue(newest));
        EXPECT_EQ(*entries.asArray().front().find("text"), JSONValue("Buy milk"));
        // Newest first, with none left out in between.
        EXPECT_EQ(*entries.asArray().back().find("timestamp"),
                  JSONValue(stampOf(400 - static_cast<int>(entries.asArray().size()))));
        EXPECT_LE(toJSONText(JSONValue(updated))->size(), ClientConnection::maxTransportMessageBytes);
    }
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(saving->connected());
    EXPECT_TRUE(other->connected());
    // Every transcript stays on disk.
    EXPECT_EQ(files().readHistory("hello").entries.size(), 400u);
}

}  // namespace
}  // namespace corvane::host_test

// A phone's presses over a real WebSocket on 127.0.0.1 against the host as the program wires
// it, run on the test display with the Linux keyboard, clipboard, window layer, selection,
// screen capture and system actions, into other programs' windows.

#include "host/platform/clipboard/QtClipboard.h"
#include "host/platform/clipboard/X11PrimarySelection.h"
#include "host/platform/desktop/DesktopSystemActions.h"
#include "host/platform/http/QtHttpClient.h"
#include "host/platform/keyboard/X11KeyEvents.h"
#include "host/platform/speech/QtSpeechSynthesizer.h"
#include "host/platform/windows/X11WindowGrabber.h"
#include "host/platform/windows/X11WindowLayer.h"
#include "tests/host/app/HostAppFixture.h"
#include "tests/host/platform/audio/SoundCapture.h"
#include "tests/host/platform/speech/PrivateSpeechDispatcher.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/WindowManagerCatchUp.h"
#include "tests/host/support/WindowProbe.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QImage>

namespace corvane {
namespace {

using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::resultOf;
using host_test::waitUntil;

class DesktopPressTest : public host_test::HostAppFixture {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
            GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
        ASSERT_TRUE(desktopKeys.isTrusted());
        httpClient = &network;
        windowLayer = &desktopWindows;
        keyEvents = &desktopKeys;
        clipboardInUse = &desktopClipboard;
        selection = &desktopSelection;
        grabber = &desktopGrabber;
        systemActionsInUse = &desktopSystemActions;
    }

    // Serves the deck's pages (after the server block) to a paired phone. The deck goes to the
    // home the host runs in: the test's, or one that stands in for it.
    void serve(const QString& rest, const host_test::TemporaryHome* where = nullptr) {
        writeDeckOnAFreePort(rest, where);
        app = makeApp();
        start(*app);
        ASSERT_TRUE(app->phoneLink().server().isRunning());
        phone = pairedPhone(*app);
    }
    JSONObject press(const std::string& buttonId) {
        return resultOf(phone->response(phone->request("client.execute", JSONObject{{"buttonId", buttonId}})));
    }
    static JSONObject success(std::string buttonId) { return {{"buttonId", std::move(buttonId)}, {"success", true}}; }

    // Makes the window the active one, once the window manager has it.
    bool activate(std::uint32_t window) {
        return host_test::activateSettled(desktopWindows, window, host_test::desktopWaitBound);
    }
    std::optional<std::uint32_t> windowTitled(const std::string& title) {
        std::optional<std::uint32_t> found;
        waitUntil(
            [&] {
                for (const DesktopWindow& window : desktopWindows.windows())
                    if (window.title == title) found = window.id;
                return found.has_value();
            },
            host_test::desktopWaitBound);
        return found;
    }

    QtHttpClient network{clock};
    X11WindowLayer desktopWindows;
    X11KeyEvents desktopKeys;
    QtClipboard desktopClipboard;
    X11PrimarySelection desktopSelection{clock};
    X11WindowGrabber desktopGrabber;
    DesktopSystemActions desktopSystemActions{desktopWindows, clock};
    std::unique_ptr<CorvaneHostApp> app;
    std::unique_ptr<host_test::TestPhone> phone;
};

TEST_F(DesktopPressTest, APhonesPressTypesIntoALineEditOfAnotherProgram) {
    host_test::LineEditProbe probe;
    ASSERT_TRUE(probe.start());
    const auto probeWindow = windowTitled("Corvane line edit probe");
    ASSERT_TRUE(probeWindow);
    ASSERT_TRUE(activate(*probeWindow));

    const QString text =
        QString::fromUtf8("Gr\u00fc\u00dfe, caf\u00e9 e\u0301 se\u00f1or \U0001F642\U0001F44D\U0001F3FD!");
    serve(QStringLiteral("injection:\n  mode: keystrokes\n  plainText: true\n  appendNewline: false\n"
                         "  cooldownMs: 0\npages:\n  - id: home\n    buttons:\n"
                         "      - id: greet\n        label: Greet\n        prompt: '%1'\n")
              .arg(text));
    EXPECT_EQ(press("greet"), success("greet"));
    EXPECT_TRUE(probe.waitForText(text)) << "typed: " << probe.text().toStdString();
}

// The colour channels within a JPEG's error of the colour.
bool nearly(QColor actual, QColor expected) {
    return std::abs(actual.red() - expected.red()) < 24 && std::abs(actual.green() - expected.green()) < 24 &&
           std::abs(actual.blue() - expected.blue()) < 24;
}

TEST_F(DesktopPressTest, AnAIButtonAsksTheModelWithTheFrontWindowsPixelsAndTheSelectedText) {
    // The front application: a red window, the largest of its standard ones, and a line edit
    // with part of its text selected.
    host_test::WindowProbe front;
    ASSERT_TRUE(front.start());
    ASSERT_TRUE(front.window("main", 640, 400, "#ff0000", 40, 40));
    const auto edit = front.edit("edit", QStringLiteral("before the chosen words after"));
    ASSERT_TRUE(edit);
    ASSERT_TRUE(activate(*edit));
    ASSERT_TRUE(front.select("edit", 7, 16));

    host_test::FakeHttpServer model([](const FakeHttpRequest&) {
        return FakeHttpReply::json(200, R"({"message":{"content":"An answer"},"done":true})");
    });
    serve(QStringLiteral("ai:\n  llm:\n    provider: ollama\n    model: test-model\n    baseURL: %1\n"
                         "pages:\n  - id: home\n    buttons:\n"
                         "      - id: ask\n        action: ai\n        prompt: Explain this\n        output: inject\n"
                         "        context: [screen, selection]\n")
              .arg(model.baseAddress()));
    EXPECT_EQ(press("ask"), success("ask"));

    ASSERT_EQ(model.requests().size(), 1u);
    EXPECT_EQ(model.requests()[0].path(), "/api/chat");
    const QJsonArray messages = QJsonDocument::fromJson(model.requests()[0].body).object().value("messages").toArray();
    ASSERT_FALSE(messages.isEmpty());
    const QJsonObject question = messages.last().toObject();
    EXPECT_TRUE(question.value("content").toString().contains("Explain this"));
    EXPECT_TRUE(question.value("content").toString().contains("Selected text:\nthe chosen words"))
        << question.value("content").toString().toStdString();

    const QJsonArray images = question.value("images").toArray();
    ASSERT_EQ(images.size(), 1);
    const QImage image = QImage::fromData(QByteArray::fromBase64(images[0].toString().toLatin1()), "JPEG");
    ASSERT_EQ(image.size(), QSize(640, 400));
    for (const QPoint point : {QPoint(4, 4), QPoint(320, 200), QPoint(635, 395)})
        EXPECT_TRUE(nearly(image.pixelColor(point), Qt::red)) << point.x() << "," << point.y();
}

TEST_F(DesktopPressTest, AnAIButtonSpeaksItsAnswerWithTheSystemVoiceAndAnswersThePhone) {
    // The system's speech: a speech-dispatcher of the test's own whose sound goes to a file; the
    // host runs in the home that says so.
    host_test::SoundCapture sound;
    host_test::PrivateSpeechDispatcher dispatcher(sound.home());
    ASSERT_TRUE(dispatcher.isListening()) << dispatcher.log().toStdString();
    QtSpeechSynthesizer systemSpeech;
    speaker = &systemSpeech;

    host_test::FakeHttpServer model([](const FakeHttpRequest&) {
        return FakeHttpReply::json(200, R"({"message":{"content":"The answer is forty-two."},"done":true})");
    });
    serve(QStringLiteral("ai:\n  llm:\n    provider: ollama\n    model: test-model\n    baseURL: %1\n"
                         "  tts:\n    provider: system\npages:\n  - id: home\n    buttons:\n"
                         "      - id: ask\n        action: ai\n        prompt: What is the answer?\n"
                         "        output: speak\n")
              .arg(model.baseAddress()),
          &sound.home());
    EXPECT_EQ(press("ask"), success("ask")) << dispatcher.log().toStdString();
    // A second press, past the deck's cooldown, speaks again on the same provider.
    clock.advance(std::chrono::seconds{1});
    EXPECT_EQ(press("ask"), success("ask")) << dispatcher.log().toStdString();
    const auto played = sound.measure();
    ASSERT_TRUE(played) << dispatcher.log().toStdString();
    EXPECT_GT(played->audibleSeconds, 0.5);
}

TEST_F(DesktopPressTest, ALockTheSessionManagerRefusesIsAnsweredAsAFailure) {
    // The desktop's own locker, loginctl, finds no session manager on the test services' system
    // bus, as on a desktop started without one.
    serve(
        QStringLiteral("pages:\n  - id: home\n    buttons:\n"
                       "      - id: lock\n        action: systemAction\n        systemAction: lockScreen\n"));
    const JSONObject answer = press("lock");
    const auto& error = app->textInjectionService().error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, InjectionError::Case::systemActionFailed);
    EXPECT_TRUE(error->text.starts_with("The screen could not be locked: ")) << error->text;
    const ResultDetail failed = error->resultDetail();
    EXPECT_EQ(answer, (JSONObject{{"buttonId", "lock"},
                                  {"success", false},
                                  {"error", JSONObject{{"code", failed.code}, {"message", failed.message}}}}));
}

}  // namespace
}  // namespace corvane

// The pairing, health-check and secrets windows on the test display, as the window manager sees them.

#include "host/external/SecretsStore.h"
#include "host/platform/qrcode/QRCodeGenerator.h"
#include "host/platform/windows/X11WindowLayer.h"
#include "host/views/HealthCheckRow.h"
#include "host/views/HealthCheckWindowController.h"
#include "host/views/QRCodeWindowController.h"
#include "host/views/SecretsManagerWindowController.h"
#include "host/views/WrappingText.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/simulated/SimulatedComputerName.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"
#include "tests/host/views/SimulatedHealthServices.h"
#include "tests/host/views/WindowTesting.h"

#include <gtest/gtest.h>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>

namespace corvane {
namespace {

using host_test::waitUntil;

// One kind of window with what it shows: `change()` alters what a freshly built window would
// show (and, where the window has a form, what the open one shows by typing into it).
class WindowUnderTest {
public:
    // The fixture deletes each kind through a pointer to this base.
    virtual ~WindowUnderTest() = default;
    virtual FloatingWindowController& controller() = 0;
    virtual void show() = 0;
    virtual QString title() const = 0;
    virtual QSize size() const = 0;
    virtual void change() = 0;
    virtual QString shown() = 0;
    // What a window built after change() shows.
    virtual QString freshAfterChange() const = 0;
    // The widget that has the keyboard focus while the user works in the window.
    virtual QWidget* workingWidget() { return controller().window(); }

    // Looks the widget up by object name in the window that is open at the time of the call, so
    // the result must not be kept across a close. Returns null when there is no window or no such
    // child.
    template <class Widget>
    Widget* child(const char* name) {
        QWidget* window = controller().window();
        return window ? window->findChild<Widget*>(QString::fromLatin1(name)) : nullptr;
    }
};

class PairingWindow final : public WindowUnderTest {
public:
    FloatingWindowController& controller() override { return controller_; }
    void show() override {
        // Without an image the window is still shown, with an empty one, so these tests depend on
        // the window and not on QR generation.
        const auto image = generator_.generatePairingQR("192.168.1.20", 9100);
        controller_.showWindow(image.value_or(QImage()), pin_, QStringLiteral("192.168.1.20"), 9100);
    }
    QString title() const override { return QStringLiteral("Pairing"); }
    QSize size() const override { return {340, 480}; }
    // A regenerated pairing code.
    void change() override { pin_ = QStringLiteral("654321"); }
    QString freshAfterChange() const override { return QStringLiteral("654321"); }
    QString shown() override {
        auto* pin = child<QLabel>("pin");
        return pin ? pin->text() : QString();
    }

private:
    // The generator is built from the two members above it, so they have to be declared first.
    SimulatedNetworkInterfaceSource interfaces_;
    SimulatedComputerName name_{"Test Desk"};
    QRCodeGenerator generator_{interfaces_, name_};
    QRCodeWindowController controller_;
    QString pin_ = QStringLiteral("123456");
};

class SecretsWindow final : public WindowUnderTest {
public:
    // Runs before any show(), so the first window already lists these three names.
    SecretsWindow() {
        for (const char* name : {"github_token", "openai-api-key", "upcitemdb-api-key"}) {
            store_.setItem(secrets_.service(), name, "value");
        }
    }
    FloatingWindowController& controller() override { return controller_; }
    void show() override { controller_.showWindow(); }
    QString title() const override { return QStringLiteral("Manage Secrets"); }
    QSize size() const override { return {600, 460}; }
    // Another program stores a secret, and the user types a name that is not added.
    void change() override {
        // Writes to the underlying store and not through secrets_, as a separate program would.
        store_.setItem(secrets_.service(), "anthropic-key", "value");
        if (auto* name = child<QLineEdit>("nameField")) name->setText(QStringLiteral("draft"));
    }
    // The new name comes first because the list is expected in alphabetical order. Nothing follows
    // the bar, since the typed draft belonged to the old window and was never stored.
    QString freshAfterChange() const override {
        return QStringLiteral("anthropic-key,github_token,openai-api-key,upcitemdb-api-key|");
    }
    // The listed names and the typed name.
    QString shown() override {
        QWidget* window = controller_.window();
        if (!window) return {};
        // Widgets released with deleteLater() remain children until their deferred delete is
        // delivered. Delivering those events first keeps discarded rows out of the names gathered
        // below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList names;
        for (auto* name : window->findChildren<WrappingText*>(QStringLiteral("secretName"))) names << name->text();
        auto* field = child<QLineEdit>("nameField");
        // For example "github_token,openai-api-key,upcitemdb-api-key|draft": the bar keeps a typed
        // name apart from the listed ones.
        return names.join(QLatin1Char(',')) + QLatin1Char('|') + (field ? field->text() : QString());
    }
    // Work here happens in a text field, so the Escape test covers a key press that arrives at a
    // line edit and still has to close the window.
    QWidget* workingWidget() override { return child<QLineEdit>("nameField"); }

private:
    // Declaration order matters: secrets_ is built on store_ and controller_ on secrets_, and they
    // are destroyed in reverse.
    SimulatedSecretStore store_;
    SecretsStore secrets_{store_, "dev.corvane.host.secrets"};
    SecretsManagerWindowController controller_{secrets_};
};

class HealthWindow final : public WindowUnderTest {
public:
    FloatingWindowController& controller() override { return controller_; }
    // Shows the window and lets its automation check answer.
    void show() override {
        // The check answers on the simulated clock, so without the advance the row would stay at
        // "checking" and shown() would give "other". On a second show of an open window the
        // advance also gives a wrongly started new check time to change the row.
        controller_.showWindow();
        simulated_.clock.advance(host_test::SimulatedHealthServices::automationDelay);
    }
    QString title() const override { return QStringLiteral("Health Check"); }
    QSize size() const override { return {440, 460}; }
    // The window manager stops offering window control.
    void change() override { simulated_.automation.answer = false; }
    QString freshAfterChange() const override { return QStringLiteral("fail"); }
    // The automation row's status.
    QString shown() override {
        auto* content = child<HealthCheckContent>("healthCheckContent");
        HealthCheckRow* row = content ? content->row(QStringLiteral("Window Manager")) : nullptr;
        if (!row) return {};
        switch (row->status().kind) {
            case CheckStatus::Kind::pass: return QStringLiteral("pass");
            case CheckStatus::Kind::fail: return QStringLiteral("fail");
            // Covers the remaining kinds, such as a check still in progress, so an unfinished
            // check cannot be mistaken for a pass or a fail.
            default: return QStringLiteral("other");
        }
    }

private:
    host_test::SimulatedHealthServices simulated_;
    HealthCheckWindowController controller_{simulated_.services()};
};

// Holds a plain function pointer so that the parameter stays copyable and no widget is created
// while the tests are being registered. The captureless lambdas at the end of the file convert to
// it.
struct WindowKind {
    const char* name;
    std::unique_ptr<WindowUnderTest> (*make)();
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in its messages
// instead of the struct's bytes.
void PrintTo(const WindowKind& kind, std::ostream* out) { *out << kind.name; }

class FloatingWindowTest : public testing::TestWithParam<WindowKind> {
protected:
    // A skip in SetUp() also skips the test body, so the bodies can rely on `subject` being set.
    void SetUp() override {
        if (!host_test::onTestDesktop()) GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
        subject = GetParam().make();
    }

    // Shows the window and waits until the window manager has mapped and focused it.
    QWidget* showAndWait() {
        // Used for the first show and for later ones; the window is fetched after show() because
        // the controller may have built a new one. EXPECT is used as ASSERT does not compile in a
        // function that returns a value. A window that fails to become active is therefore still
        // returned, and null means there was none.
        subject->show();
        QWidget* window = subject->controller().window();
        if (!window) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, host_test::desktopWaitBoundMs));
        return window;
    }

    std::unique_ptr<WindowUnderTest> subject;
};

TEST_P(FloatingWindowTest, OpensWithItsTitleAndSizeCentredAboveOtherWindows) {
    QWidget* window = showAndWait();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), subject->title());
    EXPECT_EQ(window->size(), subject->size());
    // Equal minimum and maximum sizes are what fix the size. The window manager's list of allowed
    // actions further down follows from this.
    EXPECT_EQ(window->minimumSize(), subject->size());
    EXPECT_EQ(window->maximumSize(), subject->size());

    host_test::X11WindowProperties x11;
    // Asks the X server as well as Qt, so a size changed outside Qt would show up.
    EXPECT_EQ(x11.size(window->winId()), subject->size());
    // The window manager takes the window's wish to stay above when it maps it.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto state = x11.atoms(window->winId(), "_NET_WM_STATE");
            return std::ranges::find(state, "_NET_WM_STATE_ABOVE") != state.end();
        },
        host_test::desktopWaitBound));
    // Title and close button only: the window asks for moving and closing alone, and the window
    // manager offers closing, but neither resizing nor maximising. (Whether it still offers
    // minimising is its own policy.)
    const auto motif = x11.values(window->winId(), "_MOTIF_WM_HINTS");
    // Both the flags word and the functions word are read below, so the property must hold at
    // least two values.
    ASSERT_GE(motif.size(), 2u);
    constexpr std::uint32_t functionsGiven = 1u, moveAndClose = 4u | 32u;
    EXPECT_TRUE(motif[0] & functionsGiven);
    // Clears the permitted bits and expects nothing to be left. Move and close are 4 | 32 = 36; a
    // value of 38 also passes because bit 2 is masked out, while 44 would leave 8 and fail.
    EXPECT_EQ(motif[1] & ~moveAndClose & ~2u, 0u) << motif[1];  // 2: resize, which the fixed size refuses
    const auto actions = x11.atoms(window->winId(), "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(std::ranges::find(actions, "_NET_WM_ACTION_CLOSE"), actions.end());
    for (const char* refused :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
        EXPECT_EQ(std::ranges::find(actions, refused), actions.end()) << refused;
    }

    // Centred, as Qt learns once the window manager has framed it.
    const auto offset = [&] {
        // Compares the centre of the framed window with the centre of the area that panels and
        // docks leave free, not of the whole screen.
        return window->frameGeometry().center() - window->screen()->availableGeometry().center();
    };
    // The limit is the sum of both distances: 12 across and 20 down is 32 and passes, 30 and 15 is
    // 45 and fails. It is polled because the frame is reported some time after the window is
    // mapped.
    EXPECT_TRUE(waitUntil([&] { return offset().manhattanLength() <= 40; }, host_test::desktopWaitBound))
        << offset().x() << "," << offset().y();

    const QString path = host_test::saveScreenshot(*window, QString::fromLatin1(GetParam().name) + "-window");
    ASSERT_FALSE(path.isEmpty());
    const QImage shot(path);
    // The picture includes the frame, so it is compared with frameGeometry() and not with the
    // fixed content size.
    EXPECT_EQ(shot.size(), window->frameGeometry().size());
}

TEST_P(FloatingWindowTest, ASecondShowRaisesTheSameWindowAsItWas) {
    QWidget* window = showAndWait();
    ASSERT_TRUE(window);
    const QString before = subject->shown();

    // Takes the focus away first. Otherwise the window would still be active and the second show
    // would have nothing to prove.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    other.resize(800, 600);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, host_test::desktopWaitBoundMs));
    subject->change();
    // Read from the window that is still open, after the change. For pairing it is still "123456",
    // and a rebuilt window would give "654321" instead; for secrets it ends in "|draft", which a
    // rebuild would lose.
    const QString changed = subject->shown();

    subject->show();
    EXPECT_EQ(subject->controller().window(), window);
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }, host_test::desktopWaitBound));
    // Asks the window manager separately, since Qt's idea of the active window and the window
    // manager's may change at different moments.
    X11WindowLayer windows;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto active = windows.activeWindow();
            return active && active->id == window->winId();
        },
        host_test::desktopWaitBound));
    // Nothing in it was rebuilt or read again.
    EXPECT_EQ(subject->shown(), changed);
    // Applies where change() altered the open window, as the typed draft does. For the other kinds
    // both texts are equal and there is nothing more to compare.
    if (before != changed) {
        EXPECT_NE(subject->shown(), before);
    }
}

TEST_P(FloatingWindowTest, AfterTheCloseBoxTheNextShowBuildsFreshContent) {
    QWidget* window = showAndWait();
    ASSERT_TRUE(window);
    subject->change();
    // What the old window shows after the change. The fresh one has to differ from it and match
    // freshAfterChange().
    const QString stale = subject->shown();

    // The window manager's close, as its close box sends it.
    X11WindowLayer windows;
    // This is a request to the window manager, so success does not mean the window is gone yet;
    // the next line waits for that.
    ASSERT_TRUE(windows.close(static_cast<std::uint32_t>(window->winId())));
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, host_test::desktopWaitBound));
    // Closing this way hides the window but the controller still holds it, unlike Done and Escape,
    // after which window() is null. The replacement has to come from the next show.
    EXPECT_EQ(subject->controller().window(), window);

    QWidget* fresh = showAndWait();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, window);
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_NE(subject->shown(), stale);
    EXPECT_EQ(subject->shown(), subject->freshAfterChange());
}

TEST_P(FloatingWindowTest, EscapeRunsDone) {
    QWidget* window = showAndWait();
    ASSERT_TRUE(window);
    // Escape may delete the window, after which the raw pointer must not be used. The QPointer
    // turns null at that moment, so the waits below can test it safely at any stage.
    QPointer<QWidget> watched(window);
    QWidget* focus = subject->workingWidget();
    ASSERT_TRUE(focus);
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !watched || !watched->isVisible(); }, host_test::desktopWaitBound));
    // The controller lets go of the window as part of closing. The widget itself may be destroyed
    // later from the event loop, hence the separate wait.
    EXPECT_EQ(subject->controller().window(), nullptr);
    // The closed window is released.
    EXPECT_TRUE(waitUntil([&] { return watched.isNull(); }, host_test::desktopWaitBound));
}

TEST_P(FloatingWindowTest, DoneClosesTheWindowAndTheNextShowOpensANewOne) {
    QWidget* window = showAndWait();
    ASSERT_TRUE(window);
    auto* done = subject->child<QPushButton>("doneButton");
    ASSERT_TRUE(done);
    QTest::mouseClick(done, Qt::LeftButton);
    // From here on `window` may already be destroyed, so the test goes through the controller and
    // does not touch the old pointer.
    EXPECT_TRUE(waitUntil([&] { return subject->controller().window() == nullptr; }, host_test::desktopWaitBound));
    QWidget* next = showAndWait();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->isVisible());
}

// Every TEST_P above runs once per kind. The last lambda turns the kind's name into the test
// name's suffix, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    HostWindows, FloatingWindowTest,
    testing::Values(WindowKind{"pairing", [] { return std::unique_ptr<WindowUnderTest>(new PairingWindow); }},
                    WindowKind{"secrets", [] { return std::unique_ptr<WindowUnderTest>(new SecretsWindow); }},
                    WindowKind{"health", [] { return std::unique_ptr<WindowUnderTest>(new HealthWindow); }}),
    [](const testing::TestParamInfo<WindowKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane

// What a press does in another program's text field on the compositor, through the host's own
// services over the Wayland routes: a paste through data-control and the virtual keyboard, and
// the selection read through data-control.

#include "host/actions/ClipboardInjector.h"
#include "host/actions/KeyboardLane.h"
#include "host/actions/TextInjector.h"
#include "host/external/SelectionCaptureService.h"
#include "host/platform/clipboard/DataControlClipboard.h"
#include "host/platform/clipboard/DataControlPrimarySelection.h"
#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"
#include "host/platform/time/SystemClock.h"
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/TestCompositor.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::LineEditProbe;
using host_test::TestCompositor;
using host_test::waitUntil;

QCoro::Task<bool> pressOn(KeyboardLane& lane, KeyCombination combination) {
    const auto turn = co_await lane.waitForTurn();
    co_return co_await lane.postKey(turn, combination);
}

// The host's press services over the compositor's routes, with a text field of another program
// focused. The keyboard comes first, as a desktop has its keyboard before programs start.
class PressesWaylandTest : public testing::Test {
protected:
    void SetUp() override {
        CORVANE_REQUIRE_TEST_COMPOSITOR();
        display_ = std::make_unique<WaylandDisplay>(TestCompositor::socket().toStdString());
        display_->watch();
        keys_ = std::make_unique<VirtualKeyboardKeyEvents>(TestCompositor::socket().toStdString());
        windows_ = std::make_unique<ForeignToplevelWindowLayer>(*display_);
        clipboard_ = std::make_unique<DataControlClipboard>(*display_, DataControlClipboard::Selection::clipboard);
        selection_ = std::make_unique<DataControlClipboard>(*display_, DataControlClipboard::Selection::primary);
        lane_ = std::make_unique<KeyboardLane>(*keys_);
        ASSERT_TRUE(field_.start(TestCompositor::socket()));
        ASSERT_TRUE(waitUntil([&] { return windows_->activeWindow().has_value(); }));
        // A program may copy only after some input of the user's.
        ASSERT_TRUE(keys_->typeCharacter(QStringLiteral("x")));
        ASSERT_TRUE(field_.waitForText(QStringLiteral("x")));
        field_.clear();
    }

    SystemClock clock_;
    std::unique_ptr<WaylandDisplay> display_;
    std::unique_ptr<VirtualKeyboardKeyEvents> keys_;
    std::unique_ptr<ForeignToplevelWindowLayer> windows_;
    std::unique_ptr<DataControlClipboard> clipboard_;
    std::unique_ptr<DataControlClipboard> selection_;
    std::unique_ptr<KeyboardLane> lane_;
    LineEditProbe field_;
};

TEST_F(PressesWaylandTest, APastePressPastesAndTheUsersClipboardComesBack) {
    ClipboardInjector clipboardInjector(*clipboard_, *selection_, *windows_, *lane_, clock_);
    TextInjector injector(*lane_, clipboardInjector);
    ASSERT_TRUE(clipboardInjector.canWrite());
    ASSERT_TRUE(field_.setClipboard(QStringLiteral("the user's words")));
    ASSERT_TRUE(waitUntil([&] { return !clipboard_->snapshot().empty(); }));

    const QString pasted = QStringLiteral("pasted ✓ 中文 👍🏽");
    ASSERT_TRUE(host_test::run(injector.injectViaClipboard(pasted.toStdString(), true)));
    EXPECT_TRUE(field_.waitForText(pasted)) << "pasted: " << field_.text().toStdString();
    // Once the field's program has fetched the text, the user's contents, with their private
    // format, come back; that program hears of them as the compositor tells it.
    EXPECT_TRUE(waitUntil([&] { return !clipboardInjector.restorePending(); }));
    std::optional<std::pair<QString, QByteArray>> restored;
    EXPECT_TRUE(waitUntil([&] {
        restored = field_.clipboard();
        return restored && restored->first == QStringLiteral("the user's words");
    })) << (restored ? restored->first.toStdString() : "no answer");
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->second, "probe-data");
}

TEST_F(PressesWaylandTest, TheFrontProgramsSelectionIsReadWithoutCopying) {
    DataControlPrimarySelection primary(*selection_);
    SelectionCaptureService capture(
        *windows_, primary, *clipboard_, [this](KeyCombination combination) { return pressOn(*lane_, combination); },
        clock_);
    ASSERT_TRUE(host_test::run([this]() -> QCoro::Task<bool> {
        const auto turn = co_await lane_->waitForTurn();
        const auto typing = co_await lane_->type(turn, KeyboardLane::characters(QStringLiteral("sélection 選択")));
        co_return typing.complete;
    }()));
    ASSERT_TRUE(field_.waitForText(QStringLiteral("sélection 選択")));
    const std::uint64_t clipboardChanges = clipboard_->changeCount();

    // The user selects the text (Shift+Home): the field's program sets the selection.
    const std::uint64_t selectionChanges = selection_->changeCount();
    ASSERT_TRUE(host_test::run(pressOn(*lane_, {.keyCode = 115, .flags = ModifierFlag::shift})));
    ASSERT_TRUE(waitUntil([&] { return selection_->changeCount() != selectionChanges; }));

    EXPECT_EQ(host_test::run(capture.captureSelectedText()), std::optional<std::string>("sélection 選択"));
    // Read from the selection: nothing was copied.
    EXPECT_EQ(clipboard_->changeCount(), clipboardChanges);
}

}  // namespace
}  // namespace corvane

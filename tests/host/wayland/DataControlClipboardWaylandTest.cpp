/*
 * Checks the data-control clipboard against a running compositor, with other programs on the far
 * side of each copy and paste. The fixture opens the display connection, and each test builds its
 * clipboards on it. A probe window copies and pastes as a user's program would, driven by our
 * virtual keyboard where input is needed, while wl-paste reads from outside. Changes arrive
 * through the event loop, so the tests wait on conditions instead of reading at once after another
 * program acts.
 */
#include "host/platform/clipboard/DataControlClipboard.h"
#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"
#include "host/platform/wayland/WaylandDisplay.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/TestCompositor.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::LineEditProbe;
using host_test::TestCompositor;

// The private format beside the text makes a comparison of whole snapshots fail if only the text
// is kept.
ClipboardSnapshot textSnapshot(const QString& text) {
    return {.formats = {{QString::fromLatin1(Clipboard::plainTextType), text.toUtf8()},
                        {QStringLiteral("application/x-corvane-test"), QByteArrayLiteral("private")}}};
}

// What wl-paste reads (of the selection with "--primary"), while the event loop runs.
QByteArray pasted(const QString& option) {
    QProcess paste;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), TestCompositor::socket());
    paste.setProcessEnvironment(environment);
    // wl-paste otherwise ends text with a line feed, and the exact comparisons would fail.
    QStringList arguments{QStringLiteral("--no-newline")};
    if (!option.isEmpty()) arguments.append(option);
    paste.start(QStringLiteral("wl-paste"), arguments);
    // The contents asked for belong to this process, so the wait has to keep the event loop
    // turning; a blocking wait could leave wl-paste without its answer. A wl-paste that cannot
    // start also counts as not running, and the result is then empty.
    host_test::waitUntil([&] { return paste.state() == QProcess::NotRunning; });
    return paste.readAllStandardOutput();
}

class DataControlClipboardWaylandTest : public testing::Test {
protected:
    void SetUp() override {
        if (!TestCompositor::available()) GTEST_SKIP() << TestCompositor::missing();
        display_ = std::make_unique<WaylandDisplay>(TestCompositor::socket().toStdString());
        display_->watch();
    }

    // Stays null when SetUp skips, which also keeps the test body from running. The clipboards are
    // locals of the test body, so they are gone before the display they refer to.
    std::unique_ptr<WaylandDisplay> display_;
};

TEST_F(DataControlClipboardWaylandTest, ReadsWhatAnotherProgramCopiedWithoutTheFocus) {
    // The compositor has no keyboard until ours: it comes first, so the probe starts with one.
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    LineEditProbe probe;
    ASSERT_TRUE(probe.start(TestCompositor::socket()));
    // A program may copy only after some input of the user's.
    ASSERT_TRUE(keys.typeCharacter(QStringLiteral("x")));
    // Once the character shows, the probe has handled the input and may copy.
    ASSERT_TRUE(probe.waitForText(QStringLiteral("x")));
    DataControlClipboard clipboard(*display_, DataControlClipboard::Selection::clipboard);
    ASSERT_TRUE(clipboard.available());
    // Taken before the probe copies, so that the copy can't slip by unnoticed. The wait below
    // looks for any difference, not for a step of one.
    const auto changes = clipboard.changeCount();

    ASSERT_TRUE(probe.setClipboard(QStringLiteral("copied ✓")));
    ASSERT_TRUE(host_test::waitUntil([&] { return clipboard.changeCount() != changes; }));
    const ClipboardSnapshot contents = clipboard.snapshot();
    // Looks for the exact pair among the formats, so others the probe offers do no harm.
    EXPECT_TRUE(std::ranges::count(contents.formats, std::pair{QStringLiteral("text/plain"), QByteArray("copied ✓")}))
        << contents.formats.size();
    EXPECT_TRUE(std::ranges::count(contents.formats,
                                   std::pair{QStringLiteral("application/x-corvane-probe"), QByteArray("probe-data")}));
}

TEST_F(DataControlClipboardWaylandTest, WrittenContentsArePastedAndTheFetchIsTold) {
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    LineEditProbe probe;
    ASSERT_TRUE(probe.start(TestCompositor::socket()));
    DataControlClipboard clipboard(*display_, DataControlClipboard::Selection::clipboard);

    int fetches = 0;
    ASSERT_TRUE(clipboard.write(textSnapshot(QStringLiteral("pasted text 中文")), [&fetches] { ++fetches; }));
    // Our own contents read back as written, without a fetch.
    EXPECT_EQ(clipboard.snapshot(), textSnapshot(QStringLiteral("pasted text 中文")));
    EXPECT_EQ(fetches, 0);

    ASSERT_TRUE(keys.postKey({.keyCode = 9, .flags = ModifierFlag::control}));
    EXPECT_TRUE(probe.waitForText(QStringLiteral("pasted text 中文")));
    // One paste may fetch more than once, so the test asks for at least one call and not an exact
    // number.
    EXPECT_TRUE(host_test::waitUntil([&] { return fetches > 0; }));

    // Another program's copy replaces ours, and tells no more fetches.
    ASSERT_TRUE(probe.setClipboard(QStringLiteral("theirs")));
    const int fetchesBefore = fetches;
    // Our own contents may still be read back until the change arrives, hence the polling. The
    // check for empty formats guards front().
    ASSERT_TRUE(host_test::waitUntil([&] {
        const auto contents = clipboard.snapshot();
        return !contents.formats.empty() && contents.formats.front().second == "theirs";
    }));
    EXPECT_EQ(fetches, fetchesBefore);

    // Writing nothing empties the clipboard.
    ASSERT_TRUE(clipboard.write({}));
    EXPECT_TRUE(clipboard.snapshot().empty());
}

TEST_F(DataControlClipboardWaylandTest, TheSelectionIsKeptApartFromTheClipboard) {
    DataControlClipboard clipboard(*display_, DataControlClipboard::Selection::clipboard);
    DataControlClipboard selection(*display_, DataControlClipboard::Selection::primary);
    ASSERT_TRUE(selection.available());
    ASSERT_TRUE(clipboard.write(textSnapshot(QStringLiteral("clipboard"))));
    // Were the two kept in one place, this second write would replace the first and the last check
    // would read "selected".
    ASSERT_TRUE(selection.write(textSnapshot(QStringLiteral("selected"))));

    // Read by another program.
    EXPECT_EQ(pasted(QStringLiteral("--primary")), "selected");
    // The empty option adds no argument, so wl-paste reads the regular clipboard.
    EXPECT_EQ(pasted({}), "clipboard");
}

}  // namespace
}  // namespace corvane

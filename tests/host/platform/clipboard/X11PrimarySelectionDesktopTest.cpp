// The PRIMARY selection of the test X server, held by other programs and by a holder that
// never answers.

#include "host/platform/clipboard/X11PrimarySelection.h"
#include "host/platform/time/SystemClock.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/WindowProbe.h"

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <xcb/xcb.h>

namespace corvane {
namespace {

using host_test::run;

class X11PrimarySelectionDesktopTest : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, so without the variable no connection to an
    // X server is tried.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
            GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    }

    SystemClock clock;
};

TEST_F(X11PrimarySelectionDesktopTest, TheTextGoesOnlyToTheProcessThatHoldsIt) {
    host_test::WindowProbe holder;
    host_test::WindowProbe other;
    ASSERT_TRUE(holder.start() && other.start());
    X11PrimarySelection selection(clock);
    // The outer blanks and the newline would show any trimming; the characters take two, three and
    // four bytes in UTF-8.
    const QString text = QString::fromUtf8("  selected: caf\u00e9 \u2713 \U0001F642\n");
    ASSERT_TRUE(holder.holdPrimary(text));

    EXPECT_EQ(run(selection.textHeldBy(holder.processId())), text);
    EXPECT_EQ(run(selection.textHeldBy(other.processId())), std::nullopt);
    EXPECT_EQ(run(selection.textHeldBy(QCoreApplication::applicationPid())), std::nullopt);

    // A selection too large for one answer arrives in parts.
    QString large;
    // The lines are numbered, so a part lost or put in the wrong place would change the text.
    for (int line = 0; large.size() < 600000; ++line) large += QStringLiteral("line %1 \u00e9\n").arg(line);
    ASSERT_TRUE(holder.holdPrimary(large));
    EXPECT_EQ(run(selection.textHeldBy(holder.processId())), large);
}

TEST_F(X11PrimarySelectionDesktopTest, AHolderThatNeverAnswersGivesNothingAfterTheTimeout) {
    // A selection of our own, held on a connection that nobody reads.
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    // This second connection belongs to the test process, which is why its own process id is asked
    // for below.
    ASSERT_FALSE(xcb_connection_has_error(xcb));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data;
    const xcb_window_t window = xcb_generate_id(xcb);
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_set_selection_owner(xcb, window, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
    // Requests are buffered, and this one waits for a reply: once it is there, the server has
    // handled the ownership request before it, and the other connection will find the owner.
    std::free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));

    X11PrimarySelection selection(clock);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(run(selection.textHeldBy(QCoreApplication::applicationPid())), std::nullopt);
    // The 50 ms allow for a timer that fires slightly early. A much earlier end would mean that
    // something other than the owner's silence ended the wait.
    EXPECT_GE(elapsed.elapsed(), X11PrimarySelection::answerTimeout.count() - 50);
    // Closed only now, because closing it destroys the window and with it the ownership.
    xcb_disconnect(xcb);
}

}  // namespace
}  // namespace corvane

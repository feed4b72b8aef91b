// The login item as an XDG autostart entry.

#include "host/app/LoginItem.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace corvane {
namespace {

TEST(LoginItemTest, RegisteringWritesTheUsersAutostartEntryAndUnregisteringRemovesIt) {
    host_test::TemporaryHome home;
    LoginItem item = LoginItem::forApplication();
    EXPECT_EQ(item.entryPath(), home.filePath(".config/autostart/dev.corvane.host.desktop"));
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.registerItem());
    EXPECT_TRUE(item.isEnabled());
    const QString entry = QString::fromUtf8(home.readFile(".config/autostart/dev.corvane.host.desktop"));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\nName=Corvane Host\nExec=\"")))
        << entry.toStdString();
    EXPECT_EQ(host_test::filePermissions(item.entryPath()), 0600u);
    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(QFileInfo::exists(item.entryPath()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.unregisterItem()) << "nothing to remove is no failure";
}

TEST(LoginItemTest, AnEntryHiddenByTheUserIsNotEnabled) {
    host_test::TemporaryHome home;
    const LoginItem item = LoginItem::forApplication();
    home.writeFile(".config/autostart/dev.corvane.host.desktop",
                   "[Desktop Entry]\nType=Application\nExec=corvane-host\nHidden=true\n");
    EXPECT_FALSE(item.isEnabled());
    home.writeFile(".config/autostart/dev.corvane.host.desktop",
                   "[Desktop Entry]\nType=Application\nExec=corvane-host\n[Desktop Action x]\nHidden=true\n");
    EXPECT_TRUE(item.isEnabled()) << "only the main group counts";
}

TEST(LoginItemTest, AFailedWriteIsReportedAndLeavesNoEntry) {
    host_test::TemporaryHome home;
    // The autostart folder's place is taken by a file.
    home.writeFile(".config/autostart", "not a folder");
    LoginItem item = LoginItem::forApplication();
    EXPECT_FALSE(item.registerItem());
    EXPECT_FALSE(item.isEnabled());
}

TEST(LoginItemTest, TheProgramIsQuotedAsDesktopEntriesQuoteArguments) {
    EXPECT_EQ(LoginItem::execValue("/opt/Corvane Host/corvane-host"), "\"/opt/Corvane Host/corvane-host\"");
    EXPECT_EQ(LoginItem::execValue("/home/a$b/100%/x\"y"), "\"/home/a\\\\$b/100%%/x\\\\\"y\"");
}

}  // namespace
}  // namespace corvane

// The login item as an XDG autostart entry.

#include "host/app/LoginItem.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace corvane {
namespace {

TEST(LoginItemTest, RegisteringWritesTheUsersAutostartEntryAndUnregisteringRemovesIt) {
    // Has to exist before forApplication() is called, so that the entry's path lies in the
    // temporary home and not in that of the user running the tests.
    host_test::TemporaryHome home;
    LoginItem item = LoginItem::forApplication();
    EXPECT_EQ(item.entryPath(), home.filePath(".config/autostart/dev.corvane.host.desktop"));
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.registerItem());
    EXPECT_TRUE(item.isEnabled());
    const QString entry = QString::fromUtf8(home.readFile(".config/autostart/dev.corvane.host.desktop"));
    // The check stops after the opening quote, because no program is installed in this home and
    // the path that follows is that of the running test binary.
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\nName=Corvane Host\nExec=\"")))
        << entry.toStdString();
    // Read and write for the owner only.
    EXPECT_EQ(host_test::filePermissions(item.entryPath()), 0600u);
    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(QFileInfo::exists(item.entryPath()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.unregisterItem()) << "nothing to remove is no failure";
}

TEST(LoginItemTest, TheEntryStartsTheInstalledProgramWithItsIconAndValidates) {
    host_test::TemporaryHome home;
    // No entry installed for the whole system counts here.
    const QByteArray systemFolders = qgetenv("XDG_DATA_DIRS");
    // The environment belongs to the whole process, so the earlier value is kept above and put
    // back at the end of the test.
    qputenv("XDG_DATA_DIRS", home.filePath("system").toUtf8());
    // An installed desktop entry in the user's data folder names the installed program.
    const QString program = home.filePath(".local/bin/corvane-host");
    home.writeFile(".local/bin/corvane-host", "#!/bin/sh\n");
    QFile(program).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    home.writeFile(".local/share/applications/dev.corvane.host.desktop",
                   ("[Desktop Entry]\nType=Application\nName=Corvane Host\nExec=" + program + "\nTryExec=" + program +
                    "\nIcon=dev.corvane.host\n")
                       .toUtf8());
    EXPECT_EQ(LoginItem::installedProgram(), program);
    LoginItem item = LoginItem::forApplication();
    ASSERT_TRUE(item.registerItem());
    const QString entry = QString::fromUtf8(home.readFile(".config/autostart/dev.corvane.host.desktop"));
    // The line breaks on both sides make the whole line count, so extra arguments after the
    // program would fail the check.
    EXPECT_TRUE(entry.contains("\nExec=" + LoginItem::execValue(program) + "\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=dev.corvane.host\n"))) << entry.toStdString();

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing validator fails the test instead of skipping it, so the format check cannot drop
    // out unnoticed.
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate (desktop-file-utils) is not installed";
    QProcess validate;
    validate.start(validator, {item.entryPath()});
    // False after 30 seconds, and also when the validator could not be started at all.
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString()
                                      << validate.readAllStandardError().toStdString();

    // Without an installed program the entry starts this one.
    QFile::remove(program);
    // The desktop entry is still there; that the program it names is gone is enough to make the
    // answer empty.
    EXPECT_EQ(LoginItem::installedProgram(), std::nullopt);
    qputenv("XDG_DATA_DIRS", systemFolders);
}

TEST(LoginItemTest, AnEntryHiddenByTheUserIsNotEnabled) {
    host_test::TemporaryHome home;
    // One item serves both checks: isEnabled() looks at the file on each call, so an edit made
    // from outside counts at once.
    const LoginItem item = LoginItem::forApplication();
    home.writeFile(".config/autostart/dev.corvane.host.desktop",
                   "[Desktop Entry]\nType=Application\nExec=corvane-host\nHidden=true\n");
    EXPECT_FALSE(item.isEnabled());
    // Here the Hidden line belongs to the action's group, which follows the main one, and must not
    // switch the entry off.
    home.writeFile(".config/autostart/dev.corvane.host.desktop",
                   "[Desktop Entry]\nType=Application\nExec=corvane-host\n[Desktop Action x]\nHidden=true\n");
    EXPECT_TRUE(item.isEnabled()) << "only the main group counts";
}

TEST(LoginItemTest, AFailedWriteIsReportedAndLeavesNoEntry) {
    host_test::TemporaryHome home;
    // The autostart folder's place is taken by a file.
    home.writeFile(".config/autostart", "not a folder");
    LoginItem item = LoginItem::forApplication();
    // The entry's folder cannot be created while a file has its name, so registering has to return
    // a failure.
    EXPECT_FALSE(item.registerItem());
    EXPECT_FALSE(item.isEnabled());
}

TEST(LoginItemTest, TheProgramIsQuotedAsDesktopEntriesQuoteArguments) {
    // The space is covered by the quotes around the path and needs no escape of its own.
    EXPECT_EQ(LoginItem::execValue("/opt/Corvane Host/corvane-host"), "\"/opt/Corvane Host/corvane-host\"");
    // Inside the quotes "$" and the quote character need a backslash, and the desktop file's own
    // string escaping doubles it, so "a$b" is written with two backslashes before the "$". A
    // percent sign would start a field code and is doubled: "100%" becomes "100%%".
    EXPECT_EQ(LoginItem::execValue("/home/a$b/100%/x\"y"), "\"/home/a\\\\$b/100%%/x\\\\\"y\"");
}

}  // namespace
}  // namespace corvane

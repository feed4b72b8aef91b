// The configuration service and a deck that another program saves: what decides a reload is
// the file's text, never its time stamps, and a save still being written is not loaded.

#include "host/config/ConfigService.h"
#include "host/platform/files/FileSystem.h"
#include "tests/host/config/ConfigServiceFixture.h"
#include "tests/host/support/LogCapture.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace corvane {
namespace {

using host_test::ConfigServiceTest;
using host_test::labelledDeck;
using host_test::LogCapture;

const QString elsewhereDeckFile = QStringLiteral(".corvane/buttons.yaml");

std::string firstPageLabel(const Config& config, std::size_t button) {
    return config.pages.at(0).buttons.at(button).button()->label;
}

TEST_F(ConfigServiceTest, ASaveThatLeavesTheTimeStampsAsTheyWereIsStillLoaded) {
    writeDeck(labelledDeck(2, "Old "));
    startService();
    const QString path = home.filePath(elsewhereDeckFile);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    // The same size, and the modification time put back: on a file system that counts whole
    // seconds a save within the second looks just like this.
    writeDeck(labelledDeck(2, "New "));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    reportChange(path);
    ASSERT_TRUE(service->config());
    EXPECT_EQ(firstPageLabel(*service->config(), 0), "New 1");
}

TEST_F(ConfigServiceTest, ADeckAnotherProgramIsStillWritingIsLoadedOnlyOnceItIsSaved) {
    writeDeck(labelledDeck(2, "Old "));
    startService();
    const QString path = home.filePath(elsewhereDeckFile);
    if (!FileSystem::openForWritingElsewhere(path)) GTEST_SKIP() << "this file system takes no read leases";
    // A save in two writes: the first is a deck of its own, with one button.
    const std::string whole = labelledDeck(2, "New ");
    const std::string firstHalf = labelledDeck(1, "New ");
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(writer.write(firstHalf.data(), static_cast<qint64>(firstHalf.size())),
              static_cast<qint64>(firstHalf.size()));
    ASSERT_TRUE(writer.flush());
    LogCapture log;
    reportChange(path);
    EXPECT_EQ(firstPageLabel(*service->config(), 0), "Old 1");
    EXPECT_FALSE(service->error());
    EXPECT_TRUE(log.contains("Another program is still saving the config file"));

    const std::string rest = whole.substr(firstHalf.size());
    ASSERT_EQ(whole.substr(0, firstHalf.size()), firstHalf);
    ASSERT_EQ(writer.write(rest.data(), static_cast<qint64>(rest.size())), static_cast<qint64>(rest.size()));
    writer.close();
    // Its close is the change that loads it.
    reportChange(path);
    ASSERT_EQ(service->config()->pages.at(0).buttons.size(), 2u);
    EXPECT_EQ(firstPageLabel(*service->config(), 1), "New 2");
}

}  // namespace
}  // namespace corvane

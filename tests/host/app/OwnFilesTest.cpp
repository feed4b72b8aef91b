// The files and folders the host keeps for itself (log, deck backups, transcriptions, product
// cache, icon cache, login item, selection probe report): private, and never reached through a
// symbolic link that someone planted where they lie.

// The core's headers use names that Qt defines as macros ("emit", "slots"): include them first.
#include "core/model/ProductInfo.h"

#include "host/app/AppLogging.h"
#include "host/app/CorvaneHostApp.h"
#include "host/app/HostSettings.h"
#include "host/app/LoginItem.h"
#include "host/app/SelectionProbe.h"
#include "host/config/ConfigSnapshotStore.h"
#include "host/config/TranscriptionFiles.h"
#include "host/external/ProductCacheService.h"
#include "host/platform/icons/IconCache.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include <sys/stat.h>

#include <functional>
#include <vector>

namespace corvane {
namespace {

using host_test::filePermissions;

// A temporary home, with "elsewhere" standing for another user's folder and file, and the
// host's services over it. The umask lets everything through: what is private is made so.
class OwnFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the mask at 0, a file or folder gets exactly the permissions its creator asks for,
        // so a missing restriction shows up instead of being hidden by the user's own mask.
        previousMask = ::umask(0);
        // Left empty, so that anything written through a link changes its content. The two
        // permissions set below are ones the host would not choose for its own files, so
        // tightening the target would show as well.
        home.writeFile("elsewhere/file", "");
        ASSERT_TRUE(host_test::setFilePermissions(home.filePath("elsewhere/file"), 0644));
        ASSERT_TRUE(host_test::setFilePermissions(home.filePath("elsewhere"), 0755));
        home.writeFile("app.png", "an image");
    }
    // The mask belongs to the process and would otherwise carry over into the tests that follow.
    void TearDown() override { ::umask(previousMask); }

    QString deckPath() const { return home.filePath(".corvane/buttons.yaml"); }
    // <backups>/buttons-<hash8>: the deck file's own folder.
    QString deckBackupFolder() const {
        // Works the folder's name out independently of the store, so a test can plant a link there
        // before the folder exists. The first 8 hex digits of the path's SHA-256 are used: a
        // digest starting with 1a2b3c4d gives "buttons-1a2b3c4d".
        const QByteArray digest = QCryptographicHash::hash(deckPath().toUtf8(), QCryptographicHash::Sha256).toHex();
        return CorvaneHostApp::backupsDirectory() + "/buttons-" + QString::fromLatin1(digest.left(8));
    }
    QString iconFolder() const { return home.filePath(".cache/Corvane/icons"); }

    bool writeLog() const { return AppLog::openFile(AppLog::defaultPath()).has_value(); }
    // A store of its own each time: a store backs a session up once.
    bool backUp() const {
        ConfigSnapshotStore backups(CorvaneHostApp::backupsDirectory(), ConfigSnapshotStore::defaultKeep, clock);
        return backups.snapshotIfNeeded("session", deckPath(), "pages: []\n").has_value();
    }
    bool saveTranscript() const { return transcriptions.save("note", "b1", "20260105-150405").has_value(); }
    bool openProductCache() const {
        ProductCacheService cache(ProductCacheService::defaultPath, clock);
        // Storing alone reports nothing here, so the name is read back: a cache that could not use
        // its file must not return it.
        cache.cache("4006381333931", "Pen", "api");
        return cache.getCached("4006381333931") == "Pen";
    }
    // True when the icon was kept in the cache.
    bool cacheIcon() const {
        IconCache cache(iconFolder());
        cache.icon(home.filePath("app.png"), 48, [] { return std::optional<std::string>("iVBORw0KGgo="); });
        // Judged by the files in the folder and not by the icon returned, since an icon can be
        // handed out without having been kept. The count has to be exactly one.
        return QDir(iconFolder()).entryList({"*.icon"}, QDir::Files).size() == 1;
    }

    // Lists everything below the folder, hidden entries and subfolders included, so a file written
    // there through a link shows up as an extra path.
    QStringList elsewhere() const {
        QStringList found;
        QDirIterator it(home.filePath("elsewhere"), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) found.push_back(it.next());
        return found;
    }

    host_test::TemporaryHome home;
    mode_t previousMask = 0;
    SimulatedClock clock;
    // Built from the home and the clock, so it has to stay below both.
    TranscriptionFiles transcriptions{home.filePath(".corvane"), clock, LocalDates("en_US", "UTC")};
};

TEST_F(OwnFilesTest, ALinkPlantedWhereTheHostKeepsItsFilesIsRefusedNamedAndItsTargetUntouched) {
    struct Case {
        const char* what;
        QString link;
        // "elsewhere" or "elsewhere/file"
        const char* target;
        // Runs the service that would use the path and tells whether it did its work: false while
        // the link is there, true once it is gone.
        std::function<bool()> use;
    };
    // The backups folder and the deck's folder inside it are separate cases with the same use,
    // because a link at either level would lead the backup astray.
    const std::vector<Case> cases{
        {"the log file", home.filePath(".local/state/Corvane/corvane-host.log"), "elsewhere/file",
         [&] { return writeLog(); }},
        {"the backups folder", CorvaneHostApp::backupsDirectory(), "elsewhere", [&] { return backUp(); }},
        {"the deck's backup folder", deckBackupFolder(), "elsewhere", [&] { return backUp(); }},
        {"the transcriptions folder", home.filePath(".corvane/transcriptions"), "elsewhere",
         [&] { return saveTranscript(); }},
        {"the product cache file", home.filePath(".corvane/product_cache.db"), "elsewhere/file",
         [&] { return openProductCache(); }},
        {"the icon cache folder", iconFolder(), "elsewhere", [&] { return cacheIcon(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What an earlier case made there gives way to the link.
        QDir(c.link).removeRecursively();
        // The parent folder has to exist before the link can be placed, as the host may not have
        // made it yet.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.link).path()));
        ASSERT_TRUE(QFile::link(home.filePath(c.target), c.link));
        // Made anew for each case, so a refusal logged for an earlier link cannot satisfy this
        // one.
        host_test::LogCapture log;
        EXPECT_FALSE(c.use());
        EXPECT_TRUE(log.contains("[SECURITY] Refused to follow the symbolic link at " + c.link));
        EXPECT_TRUE(QFileInfo(c.link).isSymLink()) << "the link is left for the user to see";
        // The one file from SetUp and nothing beside it: the service created nothing in the
        // target.
        EXPECT_EQ(elsewhere().join(' ').toStdString(), home.filePath("elsewhere/file").toStdString());
        EXPECT_EQ(home.readFile("elsewhere/file"), "");
        EXPECT_EQ(filePermissions(home.filePath("elsewhere/file")), 0644u);
        EXPECT_EQ(filePermissions(home.filePath("elsewhere")), 0755u);
        // Removes the link itself and leaves the target alone. The success that follows shows that
        // the link, and no other trouble, caused the refusal.
        ASSERT_TRUE(QFile::remove(c.link));
        // Without the link the same use succeeds.
        EXPECT_TRUE(c.use());
    }
}

TEST_F(OwnFilesTest, WhatTheHostCreatesIsPrivate) {
    ASSERT_TRUE(writeLog());
    ASSERT_TRUE(backUp());
    ASSERT_TRUE(saveTranscript());
    // Adds a file of its own beside the transcript saved above, which is why the count below has
    // two entries for transcriptions.
    ASSERT_TRUE(transcriptions.archiveDictation("dictated", false));
    ASSERT_TRUE(openProductCache());
    ASSERT_TRUE(cacheIcon());
    LoginItem item = LoginItem::forApplication();
    // The entry is checked by itself further down and its folder is not in the list, because other
    // programs keep their entries there too.
    ASSERT_TRUE(item.registerItem());
    ASSERT_TRUE(QDir().mkpath(home.filePath("tmp")));
    ASSERT_TRUE(SelectionProbe::replaceFile(home.filePath("tmp/corvane-selection-probe.json"), "{}\n"));

    // Every file and folder below the host's own folders.
    const QStringList own{home.filePath(".local/state/Corvane"), CorvaneHostApp::backupsDirectory(),
                          home.filePath(".corvane"), iconFolder()};
    // Counted so that the loop cannot pass by finding nothing. The total also catches a leftover
    // helper file, and it relies on the listed folders not lying inside one another, as a shared
    // file would count twice.
    int files = 0;
    for (const QString& folder : own) {
        // The iterator below yields only what a folder contains, so the folder itself is checked
        // here.
        EXPECT_EQ(filePermissions(folder), 0700u) << folder.toStdString();
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const bool isFolder = QFileInfo(path).isDir();
            files += isFolder ? 0 : 1;
            EXPECT_EQ(filePermissions(path), isFolder ? 0700u : 0600u) << path.toStdString();
        }
    }
    EXPECT_EQ(files, 6) << "log, backup, transcript, dictation, product cache, icon";
    EXPECT_EQ(filePermissions(item.entryPath()), 0600u);
    EXPECT_EQ(filePermissions(home.filePath("tmp/corvane-selection-probe.json")), 0600u);
    // Replacing a file must leave only the finished report behind, with no temporary file next to
    // it.
    EXPECT_EQ(QDir(home.filePath("tmp")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"corvane-selection-probe.json"});
}

TEST_F(OwnFilesTest, SettingsTheHostWritesAreNotWrittenThroughALinkAndArePrivate) {
    // Where Qt keeps the settings (it settles the folder once per process).
    const QString path = QSettings(QSettings::NativeFormat, QSettings::UserScope, "Corvane", "Corvane Host").fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // The path may lie in the home of an earlier test of the same process, so a file left there
    // has to go before the link can take its place.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(home.filePath("elsewhere/file"), path));
    {
        host_test::LogCapture log;
        // Saving returns nothing to check, so the refusal is seen in the log and in the target,
        // which stays empty.
        HostSettings::saveRemoteDesktopRestoreToken("restore-token");
        EXPECT_TRUE(log.contains("[SECURITY] Refused to follow the symbolic link at " + path));
    }
    EXPECT_EQ(home.readFile("elsewhere/file"), "");
    EXPECT_EQ(filePermissions(home.filePath("elsewhere/file")), 0644u);

    ASSERT_TRUE(QFile::remove(path));
    // The same call without the link, which now has to write the file and make both it and its
    // folder private.
    HostSettings::saveRemoteDesktopRestoreToken("restore-token");
    EXPECT_EQ(filePermissions(path), 0600u);
    EXPECT_EQ(filePermissions(QFileInfo(path).path()), 0700u);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("restore-token"));
    // Later tests in the process may use the same path and must not find this token there.
    QFile::remove(path);
}

}  // namespace
}  // namespace corvane

#include "host/config/ConfigDocumentStore.h"
#include "tests/host/support/FilePermissions.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

namespace corvane {
namespace {

using host_test::TemporaryHome;

// Makes a folder the process's current one for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& path) : previous_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

class ConfigDocumentStoreTest : public ::testing::Test {
protected:
    QString deckFolder() const { return home.filePath(".corvane"); }
    QString defaultDeck() const { return home.filePath(".corvane/buttons.yaml"); }

    // `text` put in the deck's place over a file that holds `expected`, as an edit puts it, once
    // the write is lasting; the baseline follows as it does after an edit.
    static ConfigDocumentStore::Placement place(ConfigDocumentStore& store, const std::string& expected,
                                                const std::string& text) {
        const DeckText before(expected);
        const DeckText written(text);
        ConfigDocumentStore::Placing placing = store.startPlacing(before, store.startWrite(written));
        placing.durable.waitForFinished();
        ConfigDocumentStore::Placement placed = placing.placed.result();
        if (placed) store.recordPlaced(before, written);
        return placed;
    }

    TemporaryHome home;
};

TEST_F(ConfigDocumentStoreTest, LaunchOverride) {
    CurrentFolder current(home.path());
    const struct {
        const char* name;
        QStringList arguments;
        std::optional<QString> applied;
        QString document;
        QStringList watched;
    } cases[] = {
        {"none", {"corvane-host"}, std::nullopt, defaultDeck(), {deckFolder()}},
        {"last argument", {"corvane-host", "--config"}, std::nullopt, defaultDeck(), {deckFolder()}},
        {"relative path",
         {"corvane-host", "--config", "decks/mine.yaml"},
         "decks/mine.yaml",
         home.filePath("decks/mine.yaml"),
         {deckFolder(), home.filePath("decks")}},
        {"first one decides",
         {"corvane-host", "--config", "--config", "other.yaml"},
         "--config",
         home.filePath("--config"),
         {deckFolder(), home.path()}},
        {"absolute, case-sensitive flag",
         {"corvane-host", "--Config", "x", "--config", "/srv/deck.yaml"},
         "/srv/deck.yaml",
         "/srv/deck.yaml",
         {deckFolder(), "/srv"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigDocumentStore store;
        store.recordLoaded(DeckText(std::string("old")));
        EXPECT_EQ(store.applyLaunchOverride(c.arguments), c.applied);
        EXPECT_EQ(store.documentPath(), c.document);
        EXPECT_EQ(store.watchDirectories(), c.watched);
        EXPECT_EQ(store.baseline().has_value(), !c.applied.has_value());
    }
}

TEST_F(ConfigDocumentStoreTest, CreatesTheConfigFolderOnce) {
    ConfigDocumentStore store;
    EXPECT_EQ(store.ensureConfigDirectory(), true);
    EXPECT_TRUE(QFileInfo(deckFolder()).isDir());
    EXPECT_EQ(store.ensureConfigDirectory(), false);

    home.writeFile("blocked/.corvane", "a file, not a folder");
    ConfigDocumentStore blocked(std::nullopt, home.filePath("blocked/.corvane/inner"));
    const auto failed = blocked.ensureConfigDirectory();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().errorCode(), "config_directory_failed");
}

TEST_F(ConfigDocumentStoreTest, BaselineMovesOnlyWithTheHostsOwnWrites) {
    home.writeFile(".corvane/buttons.yaml", "first");
    ConfigDocumentStore store;
    EXPECT_FALSE(store.isBaseline(""));

    // No baseline yet: the written text becomes it.
    ASSERT_TRUE(place(store, "first", "second"));
    EXPECT_TRUE(store.isBaseline("second"));

    // Written over the baseline: the baseline follows.
    ASSERT_TRUE(place(store, "second", "third"));
    EXPECT_TRUE(store.isBaseline("third"));

    // A write over an outside save that was never loaded (and that the write was made from):
    // the file is replaced, the baseline stays.
    home.writeFile(".corvane/buttons.yaml", "outside save");
    ASSERT_TRUE(place(store, "outside save", "fourth"));
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml"), "fourth");
    EXPECT_TRUE(store.isBaseline("third"));

    // A file that holds another text than the one the write was made from is kept.
    home.writeFile(".corvane/buttons.yaml", "saved meanwhile");
    const auto kept = place(store, "fourth", "fifth");
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error().code, ECANCELED);
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml"), "saved meanwhile");
}

TEST_F(ConfigDocumentStoreTest, BaselineComparesCanonicallyEquivalentTexts) {
    // Only where the texts differ is normalised: the cases put the difference next to shared
    // text that composes or reorders with it.
    struct Case {
        const char* baseline;
        const char* text;
        bool equivalent;
    };
    const Case cases[] = {
        {"label: caf\u00e9", "label: cafe\u0301", true},
        {"label: caf\u00e9", "label: cafe", false},
        {"a: caf\u00e9\nb: x\n", "a: cafe\u0301\nb: x\n", true},
        // The shared "e" before the difference composes with the mark after it.
        {"a: e\u0301\u00e9 z", "a: \u00e9e\u0301 z", true},
        {"a: e\u0301 z", "a: e\u0300 z", false},
        // Marks of different classes in either order are one text; the shared mark after them
        // takes part in the reordering.
        {"x: a\u0323\u0301\u0307", "x: a\u0301\u0323\u0307", true},
        {"x: \u00e9\u00e9", "x: \u00e9e\u0301", true},
        {"x: e\u0301\u00e9", "x: \u00e9\u00e9e", false},
        {"\u00e9", "e\u0301", true},
        {"same", "same", true},
    };
    for (const Case& check : cases) {
        ConfigDocumentStore store;
        store.recordLoaded(DeckText(std::string(check.baseline)));
        EXPECT_EQ(store.isBaseline(check.text), check.equivalent) << check.baseline << " / " << check.text;
        store.recordLoaded(DeckText(std::string(check.text)));
        EXPECT_EQ(store.isBaseline(check.baseline), check.equivalent) << check.text << " / " << check.baseline;
    }
}

TEST_F(ConfigDocumentStoreTest, WritesGoThroughARelativeLinkToItsTarget) {
    home.writeFile("shared/deck.yaml", "old");
    const QString target = home.filePath("shared/deck.yaml");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    QDir(home.path()).mkpath(".corvane");
    ASSERT_EQ(::symlink("../shared/deck.yaml", QFile::encodeName(defaultDeck()).constData()), 0);

    ConfigDocumentStore store;
    EXPECT_EQ(store.configFileForWrites(), target);
    EXPECT_EQ(store.watchDirectories(), (QStringList{deckFolder(), home.filePath("shared")}));
    ASSERT_TRUE(place(store, "old", "new"));

    EXPECT_TRUE(QFileInfo(defaultDeck()).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(defaultDeck()), target);
    EXPECT_EQ(home.readFile("shared/deck.yaml"), "new");
    EXPECT_EQ(store.read(), "new");
    struct stat status {};
    ::stat(QFile::encodeName(target).constData(), &status);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_FALSE(QFileInfo::exists(home.filePath("shared/.deck.yaml.tmp")));
}

TEST_F(ConfigDocumentStoreTest, WritesGoToTheEndOfAChainOfLinksAndKeepEveryLink) {
    home.writeFile("shared/deck.yaml", "old");
    home.writeFile("links/.keep", "");
    QDir(home.path()).mkpath(".corvane");
    // buttons.yaml -> ../links/deck.yaml -> <absolute>/shared/deck.yaml
    ASSERT_EQ(::symlink("../links/deck.yaml", QFile::encodeName(defaultDeck()).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(home.filePath("shared/deck.yaml")).constData(),
                        QFile::encodeName(home.filePath("links/deck.yaml")).constData()),
              0);

    ConfigDocumentStore store;
    EXPECT_EQ(store.configFileForWrites(), home.filePath("shared/deck.yaml"));
    ASSERT_TRUE(place(store, "old", "new"));
    EXPECT_EQ(home.readFile("shared/deck.yaml"), "new");
    EXPECT_EQ(QFile::symLinkTarget(defaultDeck()), home.filePath("links/deck.yaml"));
    EXPECT_EQ(QFile::symLinkTarget(home.filePath("links/deck.yaml")), home.filePath("shared/deck.yaml"));
}

TEST_F(ConfigDocumentStoreTest, APlacedWriteLetsGoOfTheTextItReplaced) {
    // The write's work lives on until the next edit awaits its sync: holding the replaced text
    // there kept a large deck's former text in memory while the host rested.
    home.writeFile(".corvane/buttons.yaml", "old");
    ConfigDocumentStore store;
    store.recordLoaded(DeckText(std::string("old")));
    auto replaced = std::make_shared<const std::string>("old");
    const std::weak_ptr<const std::string> watched = replaced;

    ConfigDocumentStore::Placing placing =
        store.startPlacing(DeckText(std::move(replaced)), store.startWrite(DeckText(std::string("new"))));
    placing.durable.waitForFinished();
    ASSERT_TRUE(placing.placed.result());

    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml"), "new");
}

TEST_F(ConfigDocumentStoreTest, ATextInMorePiecesThanOneWriteTakesIsWrittenAndComparedWhole) {
    // Every other line edited: more pieces than one gathered write takes (IOV_MAX).
    std::string lines;
    for (int line = 0; line < 3000; ++line) lines += "line " + std::to_string(line) + "\n";
    DeckText edited(lines);
    for (int line = 0; line < 3000; line += 2) {
        const std::string text = "edited " + std::to_string(line);
        edited = edited.replacingLines(line, line + 1, {text});
    }
    ASSERT_GT(edited.pieceCount(), 1024u);
    home.writeFile(".corvane/buttons.yaml", QByteArray::fromStdString(lines));
    ConfigDocumentStore store;
    store.recordLoaded(DeckText(lines));

    ConfigDocumentStore::Placing placing = store.startPlacing(DeckText(lines), store.startWrite(edited));
    placing.durable.waitForFinished();
    ASSERT_TRUE(placing.placed.result());
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml").toStdString(), edited.str());
    EXPECT_TRUE(store.statusIfHolding(edited));
    EXPECT_FALSE(store.statusIfHolding(DeckText(lines)));
    // The next write replaces only a file that holds the pieces it expects, byte for byte.
    const auto placeOver = [&](const DeckText& expected, const std::string& text) {
        ConfigDocumentStore::Placing next = store.startPlacing(expected, store.startWrite(DeckText(text)));
        next.durable.waitForFinished();
        return next.placed.result().has_value();
    };
    const std::string sameSize = "edited 2999";
    EXPECT_FALSE(placeOver(edited.replacingLines(2998, 2999, {sameSize}), "other\n"));
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml").toStdString(), edited.str());
    EXPECT_TRUE(placeOver(edited, "next\n"));
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml"), "next\n");
}

TEST_F(ConfigDocumentStoreTest, AWriteGivenUpLeavesNothingBehind) {
    home.writeFile(".corvane/buttons.yaml", "old");
    ConfigDocumentStore store;
    { ConfigDocumentStore::PendingWrite pending = store.startWrite(DeckText(std::string("never"))); }
    // What the writer does next runs after it has removed the given-up text.
    ASSERT_TRUE(place(store, "old", "new"));
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml"), "new");
    EXPECT_EQ(QDir(deckFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"buttons.yaml"});
}

TEST_F(ConfigDocumentStoreTest, TwoDecksInOneFolderKeepTheirOwnLeftovers) {
    // Each deck's own names: a host killed in the middle of an edit of one deck left it moved
    // aside; of the other, its new text and a former deck that a save has superseded since.
    home.writeFile("decks/.one.yaml.tmp.replaced", "one");
    home.writeFile("decks/two.yaml", "saved after the kill");
    home.writeFile("decks/.two.yaml.tmp", "two, edited");
    home.writeFile("decks/.two.yaml.tmp.replaced", "two, superseded");
    const ConfigDocumentStore one(home.filePath("decks/one.yaml"));
    const ConfigDocumentStore two(home.filePath("decks/two.yaml"));
    EXPECT_EQ(one.temporaryPath(), home.filePath("decks/.one.yaml.tmp"));
    EXPECT_EQ(two.temporaryPath(), home.filePath("decks/.two.yaml.tmp"));

    EXPECT_TRUE(one.restoreLeftovers());
    EXPECT_FALSE(two.restoreLeftovers());
    EXPECT_EQ(home.readFile("decks/one.yaml"), "one");
    EXPECT_EQ(home.readFile("decks/two.yaml"), "saved after the kill");
    EXPECT_EQ(QDir(home.filePath("decks")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"one.yaml", "two.yaml"}));
}

TEST_F(ConfigDocumentStoreTest, ALoopOfLinksIsRefusedAndKept) {
    QDir(home.path()).mkpath(".corvane");
    ASSERT_EQ(::symlink("other.yaml", QFile::encodeName(defaultDeck()).constData()), 0);
    ASSERT_EQ(::symlink("buttons.yaml", QFile::encodeName(home.filePath(".corvane/other.yaml")).constData()), 0);

    ConfigDocumentStore store;
    const auto written = place(store, "", "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, ELOOP);
    EXPECT_TRUE(QFileInfo(defaultDeck()).isSymLink());
    EXPECT_TRUE(QFileInfo(home.filePath(".corvane/other.yaml")).isSymLink());
}

TEST_F(ConfigDocumentStoreTest, WatchesTheLinksFolderAndTheTargetsFolderEachOnce) {
    home.writeFile("shared/deck.yaml", "deck");
    home.writeFile("links/.keep", "");
    ASSERT_EQ(::symlink("../shared/deck.yaml", QFile::encodeName(home.filePath("links/deck.yaml")).constData()), 0);
    ConfigDocumentStore store(home.filePath("links/./deck.yaml"));
    EXPECT_EQ(store.watchDirectories(), (QStringList{deckFolder(), home.filePath("links"), home.filePath("shared")}));
}

TEST_F(ConfigDocumentStoreTest, CreateIfAbsentNeverReplaces) {
    ConfigDocumentStore store;
    ASSERT_TRUE(store.createIfAbsent("created"));  // the folder is made by the write
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml"), "created");
    EXPECT_EQ(host_test::filePermissions(defaultDeck()), 0600u) << "a deck the host creates is private";
    EXPECT_EQ(host_test::filePermissions(deckFolder()), 0700u);

    const auto second = store.createIfAbsent("again");
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().alreadyExists());
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml"), "created");
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".corvane/.buttons.yaml.tmp")));
}

TEST_F(ConfigDocumentStoreTest, ADanglingLinkIsNoDocument) {
    QDir(home.path()).mkpath(".corvane");
    ASSERT_EQ(::symlink("nowhere.yaml", QFile::encodeName(defaultDeck()).constData()), 0);
    ConfigDocumentStore store;
    EXPECT_FALSE(store.documentExists());
    EXPECT_FALSE(store.read());
}

}  // namespace
}  // namespace corvane

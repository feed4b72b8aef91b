// The deck file under two phones' edits and other programs' saves racing each other, and under
// hosts killed (kill -9) in the middle of an edit, on the file systems users keep decks on:
// tmpfs, ext4 with 256-byte inodes, and ext4 with 128-byte inodes, whose time stamps count whole
// seconds. The ext4 images are mounted from files: by root on a loop device, by another user
// through fuse2fs, which has no exchanging rename.
//
// CORVANE_DURABILITY_ROUNDS (phone edits and outside saves per run, two runs per file system, 100
// by default) and
// CORVANE_DURABILITY_KILLS (kill -9 rounds, 6 by default) make longer runs by hand.

#include "host/config/ConfigDocumentStore.h"
#include "host/config/ConfigLoadValidator.h"
#include "host/editor/ConfigMutationService.h"
#include "host/editor/SaveRefusals.h"
#include "host/platform/files/FileSystem.h"
#include "tests/host/editor/EditorFixture.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/ScratchFileSystem.h"

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using host_test::applied;
using host_test::editParams;
using host_test::ScratchFileSystem;
using host_test::updateButtonOperation;

int countFromEnvironment(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// The deck of these tests: button "phone" on the first page, which phone edits label p<n>; a
// page of filler; button "outside" on the last page, which other programs' saves label o<n>; and
// a last line that only a whole text has.
std::string raceDeck(int fillerPages) {
    std::string text =
        "version: 1\ngrid:\n  columns: 3\npages:\n  - id: home\n    buttons:\n"
        "      - id: phone\n        label: p0\n";
    for (int page = 0; page < fillerPages; ++page) {
        text += "  - id: f" + std::to_string(page) + "\n    buttons:\n";
        for (int button = 0; button < 20; ++button) {
            const std::string id = "f" + std::to_string(page) + "b" + std::to_string(button);
            text += "      - id: " + id + "\n        label: Filler " + id + "\n        icon: star\n";
        }
    }
    text += "  - id: last\n    buttons:\n      - id: outside\n        label: o0\n# end\n";
    return text;
}

std::optional<long> labelNumber(const std::string& text, char prefix) {
    static const std::regex phone("label: p([0-9]+)\n");
    static const std::regex outside("label: o([0-9]+)\n");
    std::smatch match;
    if (!std::regex_search(text, match, prefix == 'p' ? phone : outside)) return std::nullopt;
    return std::stol(match[1]);
}

std::string withLabel(std::string text, char prefix, long number) {
    static const std::regex phone("label: p[0-9]+\n");
    static const std::regex outside("label: o[0-9]+\n");
    return std::regex_replace(text, prefix == 'p' ? phone : outside,
                              std::string("label: ") + prefix + std::to_string(number) + "\n",
                              std::regex_constants::format_first_only);
}

// How long another program tries again to open a deck whose name a rename in steps took away:
// a moment, unless the machine is busy; only a fault makes it wait this long.
constexpr std::chrono::seconds nameMissingBound{30};

std::string readDeckBytes(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

bool writeAllTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The ways other programs save: an editor's new file renamed over the deck, a save in place that
// truncates and writes in one write or in two (a pause between), cp over it.
enum class RacingSaveWay { renameOver, inPlace, inPlaceInTwoWrites, copyOver };

struct RacingSave {
    long number;
    // The phone label of the text it started from, and when it read it and when it was done, in
    // the order of the race's events.
    long basePhone;
    long readAt;
    long doneAt;
};

class DeckDurabilityTest : public host_test::EditorTest {
protected:
    // Starts the service on the deck at `deckPath` (a link when `linkedTo` is given).
    ConfigMutationService& startOn(const QString& deckPath, const std::string& text,
                                   const std::optional<QString>& linkedTo = std::nullopt) {
        QDir().mkpath(QFileInfo(deckPath).path());
        const QString file = linkedTo.value_or(deckPath);
        QDir().mkpath(QFileInfo(file).path());
        if (readDeckBytes(QFile::encodeName(file).toStdString()) != text) {
            QFile out(file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(text.data(), static_cast<qint64>(text.size())));
        }
        if (linkedTo) {
            EXPECT_TRUE(QFile::link(*linkedTo, deckPath));
        }
        service = std::make_unique<ConfigService>(state, collaborators(), deckPath);
        service->setMutationServiceFactory([this](DeckFile& store, HostConfigState& shared, ConfigReloading& reloader) {
            return std::make_unique<ConfigMutationService>(store, shared, reloader, service->configLoadValidator(),
                                                           clock);
        });
        startService();
        state.installEffective(*state.configured());
        mutations = static_cast<ConfigMutationService*>(service->mutationService());
        mutations->configure({publisher, snapshots, expanders()});
        return *mutations;
    }

    // Phone edits and other programs' saves racing, `rounds` steps of each side. Where the file
    // system renames in steps, the deck's name is missing for a moment at every rename, and the
    // other program tries again when it meets that.
    void race(const QString& folder, int rounds, bool throughLink, bool renamesInSteps);
};

void DeckDurabilityTest::race(const QString& folder, int rounds, bool throughLink, bool renamesInSteps) {
    const QString deckPath = folder + "/deck/buttons.yaml";
    const std::optional<QString> target =
        throughLink ? std::optional<QString>(folder + "/real/buttons.yaml") : std::nullopt;
    const std::string start = raceDeck(3);
    ConfigMutationService& editor = startOn(deckPath, start, target);
    const std::string path = QFile::encodeName(target.value_or(deckPath)).toStdString();
    const std::string linkPath = QFile::encodeName(deckPath).toStdString();
    // A save in two writes writes the pages up to the last first: a deck on its own.
    const std::size_t half = start.find("  - id: last\n");

    std::atomic<long> clock{0};
    std::mutex mutex;
    std::vector<RacingSave> saves;
    std::atomic<bool> saving{true};
    std::atomic<bool> watching{true};
    std::mt19937 dice(static_cast<std::uint32_t>(std::random_device{}()));
    const unsigned seed = dice();
    SCOPED_TRACE("seed " + std::to_string(seed));

    // Another program, saving the way editors, sync clients and cp do.
    std::thread saver([&] {
        std::mt19937 saverRandom(seed);
        for (long number = 1; number <= rounds; ++number) {
            std::this_thread::sleep_for(std::chrono::microseconds(saverRandom() % 2000));
            std::string base = readDeckBytes(linkPath);
            while (renamesInSteps && base.empty()) base = readDeckBytes(linkPath);
            const long readAt = clock++;
            if (base.find("# end\n") == std::string::npos || !labelNumber(base, 'o')) {
                ADD_FAILURE() << "another program read a deck that is not whole:\n" << base.substr(0, 200);
                break;
            }
            const std::string text = withLabel(base, 'o', number);
            const auto way = static_cast<RacingSaveWay>(saverRandom() % 4);
            // Through the link, or to the file it leads to.
            const std::string& at = saverRandom() % 2 ? linkPath : path;
            switch (way) {
                case RacingSaveWay::renameOver: {
                    // Editors replace the file the link leads to, keeping the link.
                    const std::string temporary = path + ".editor-save";
                    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                    EXPECT_TRUE(fd >= 0 && writeAllTo(fd, text));
                    ::close(fd);
                    EXPECT_EQ(::rename(temporary.c_str(), path.c_str()), 0);
                    break;
                }
                case RacingSaveWay::inPlace:
                case RacingSaveWay::inPlaceInTwoWrites: {
                    // An open that meets a rename in steps fails (the name, or the file it
                    // found, is gone for a moment, which a busy machine can stretch); it tries
                    // again.
                    int fd = ::open(at.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                    for (const auto bound = std::chrono::steady_clock::now() + nameMissingBound;
                         renamesInSteps && fd < 0 && std::chrono::steady_clock::now() < bound;) {
                        fd = ::open(at.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                    }
                    EXPECT_GE(fd, 0) << std::strerror(errno);
                    if (way == RacingSaveWay::inPlace) {
                        EXPECT_TRUE(writeAllTo(fd, text));
                    } else {
                        EXPECT_TRUE(writeAllTo(fd, std::string_view(text).substr(0, half)));
                        std::this_thread::sleep_for(std::chrono::microseconds(saverRandom() % 3000));
                        EXPECT_TRUE(writeAllTo(fd, std::string_view(text).substr(half)));
                    }
                    ::close(fd);
                    break;
                }
                case RacingSaveWay::copyOver: {
                    const std::string source = folder.toStdString() + "/copy-source";
                    {
                        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                        EXPECT_TRUE(fd >= 0 && writeAllTo(fd, text));
                        ::close(fd);
                    }
                    // A copy that meets a rename in steps fails (the name, or the file it had
                    // opened, is gone for a moment); it tries again.
                    std::error_code error;
                    for (const auto bound = std::chrono::steady_clock::now() + nameMissingBound;;) {
                        std::filesystem::copy_file(source, at, std::filesystem::copy_options::overwrite_existing,
                                                   error);
                        if (!error || !renamesInSteps || std::chrono::steady_clock::now() >= bound) break;
                    }
                    EXPECT_FALSE(error) << error.message();
                    break;
                }
            }
            std::lock_guard lock(mutex);
            saves.push_back({number, *labelNumber(base, 'p'), readAt, clock++});
        }
        saving = false;
    });

    // A reader that reads the deck over and over, as an editor or a sync client does: the
    // outside label of the whole texts it takes never goes back, and no refused edit shows.
    std::set<long> phoneLabelsSeen;
    std::thread reader([&] {
        long lastOutside = 0;
        while (watching) {
            const std::string text = readDeckBytes(linkPath);
            // Another program's save in place shows its own parts while it writes them; the
            // host's writes are whole.
            if (text.find("# end\n") == std::string::npos) continue;
            const auto outside = labelNumber(text, 'o');
            ASSERT_TRUE(outside);
            EXPECT_GE(*outside, lastOutside) << "a save was lost";
            lastOutside = *outside;
            if (const auto phone = labelNumber(text, 'p')) {
                std::lock_guard lock(mutex);
                phoneLabelsSeen.insert(*phone);
            }
        }
    });

    // The phone side: two phones whose edits meet, and the watcher telling the host of changes,
    // at random. Each edit is answered in the order the deck took it.
    struct Answer {
        long number;
        bool answered;
        long at;
        // Why it was refused.
        std::string refusal;
    };
    std::vector<Answer> answers;
    long edit = 0;
    int refusedBecauseChanged = 0;
    int refusedBecauseWriting = 0;
    const auto answer = [&](long number) {
        return [&, number](const ConfigMutating::EditOutcome& result) {
            answers.push_back({number, result.has_value(), clock++, result ? std::string() : result.error().message});
            if (result) return;
            EXPECT_FALSE(result.error().message.empty());
            EXPECT_TRUE(result.error().code == EditRejection::Code::saveFailed ||
                        result.error().code == EditRejection::Code::checkFailed)
                << result.error().message;
            if (result.error() == SaveRefusals::beingSavedElsewhere()) ++refusedBecauseWriting;
            else ++refusedBecauseChanged;
        };
    };
    const QUuid phones[] = {QUuid::createUuid(), QUuid::createUuid()};
    while (saving || edit < rounds) {
        if (dice() % 3 == 0) {
            reportChange(deckPath);
        } else if (edit < rounds) {
            std::optional<ConfigMutating::EditOutcome> outcomes[2];
            for (int phone = 0; phone < 2; ++phone) {
                ++edit;
                host_test::keepResult(
                    editor.applyEditsAwaited(
                        editParams("e" + std::to_string(edit),
                                   {updateButtonOperation("phone", "label",
                                                          EditFieldValue::text("p" + std::to_string(edit)))}),
                        phones[phone], answer(edit)),
                    outcomes[phone]);
            }
            // The watcher's look may come while they are made.
            if (dice() % 2 == 0) reportChange(deckPath);
            ASSERT_TRUE(host_test::waitUntil([&] { return outcomes[0] && outcomes[1]; }, std::chrono::minutes(2)));
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(dice() % 1500));
    }
    saver.join();
    watching = false;
    reader.join();
    reportChange(deckPath);

    const std::string final = readDeckBytes(linkPath);
    ASSERT_NE(final.find("# end\n"), std::string::npos);
    EXPECT_TRUE(service->configLoadValidator().decodeDocument(final)) << final.substr(0, 300);
    // No save lost: the last one stands, since the host never wrote over a text it had not read.
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(labelNumber(final, 'o'), saves.back().number);
    // No answered edit lost: the last one stands, unless another program's save that started
    // from an older text ended after its answer (that program's own overwrite).
    const auto lastAnswered = std::ranges::find_if(answers.rbegin(), answers.rend(), &Answer::answered);
    const long finalPhone = *labelNumber(final, 'p');
    if (lastAnswered != answers.rend() && finalPhone != lastAnswered->number) {
        const bool overwrittenByASave = std::ranges::any_of(saves, [&](const RacingSave& save) {
            return save.doneAt > lastAnswered->at && save.basePhone == finalPhone;
        });
        EXPECT_TRUE(overwrittenByASave) << "edit p" << lastAnswered->number << " was answered but the deck holds p"
                                        << finalPhone;
    }
    // No refused edit was ever to be seen.
    for (const Answer& answer : answers) {
        if (answer.answered) continue;
        EXPECT_FALSE(phoneLabelsSeen.contains(answer.number))
            << "refused edit p" << answer.number << " (" << answer.refusal << ")";
        EXPECT_NE(finalPhone, answer.number);
    }
    // Nothing is left beside the deck.
    for (const QString& at : {QFileInfo(deckPath).path(), QFileInfo(QString::fromStdString(path)).path()}) {
        EXPECT_EQ(QDir(at).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".buttons.yaml").size(), 0)
            << at.toStdString();
    }
    const long answeredCount = std::ranges::count_if(answers, &Answer::answered);
    std::printf("%ld edits answered, %d refused (deck changed), %d refused (being saved); %zu outside saves\n",
                answeredCount, refusedBecauseChanged, refusedBecauseWriting, saves.size());
}

class DeckDurabilityOnFileSystems : public DeckDurabilityTest,
                                    public ::testing::WithParamInterface<ScratchFileSystem::Kind> {};

TEST_P(DeckDurabilityOnFileSystems, NoSaveAndNoAnsweredEditIsLostWhenTheyRace) {
    ScratchFileSystem place(GetParam());
    if (place.path().isEmpty()) GTEST_SKIP() << place.whyNot().toStdString();
    const int rounds = countFromEnvironment("CORVANE_DURABILITY_ROUNDS", 100);
    {
        SCOPED_TRACE("the deck itself");
        race(place.path() + "/plain", rounds, false, place.renamesInSteps());
    }
    service.reset();
    {
        SCOPED_TRACE("through a symbolic link");
        race(place.path() + "/linked", rounds, true, place.renamesInSteps());
    }
    service.reset();
}

TEST_P(DeckDurabilityOnFileSystems, ASameSizeSaveWithinTheSecondOfAnEditIsKept) {
    ScratchFileSystem place(GetParam());
    if (place.path().isEmpty()) GTEST_SKIP() << place.whyNot().toStdString();
    const QString deckPath = place.path() + "/deck/buttons.yaml";
    ConfigMutationService& editor = startOn(deckPath, raceDeck(1));
    const std::string path = QFile::encodeName(deckPath).toStdString();
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        ASSERT_TRUE(applied(editor,
                            editParams("a" + std::to_string(trial),
                                       {updateButtonOperation("phone", "label", EditFieldValue::text("p1"))}),
                            {}));
        // In place, the same size, another label: on whole-second stamps the status stays as it was.
        const std::string outside = withLabel(readDeckBytes(path), 'o', trial % 9 + 1);
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_TRUE(fd >= 0 && writeAllTo(fd, outside));
        ::close(fd);
        if (trial % 2 == 1) {
            // The watcher's turn first: it must load the save, whatever the status says.
            reportChange(deckPath);
            const auto baseline = turn().baseline();
            EXPECT_EQ(labelNumber(baseline ? baseline->str() : "", 'o'), trial % 9 + 1);
        }
        const auto second = applied(editor,
                                    editParams("b" + std::to_string(trial),
                                               {updateButtonOperation("phone", "label", EditFieldValue::text("p2"))}),
                                    {});
        const std::string final = readDeckBytes(path);
        EXPECT_EQ(labelNumber(final, 'o'), trial % 9 + 1);
        EXPECT_EQ(labelNumber(final, 'p'), second ? 2 : 1);
    }
    // Nothing of the service holds the file system when it is taken away.
    service.reset();
}

INSTANTIATE_TEST_SUITE_P(, DeckDurabilityOnFileSystems,
                         ::testing::Values(ScratchFileSystem::Kind::tmpfs, ScratchFileSystem::Kind::ext4,
                                           ScratchFileSystem::Kind::ext4SmallInodes, ScratchFileSystem::Kind::fuse2fs),
                         [](const ::testing::TestParamInfo<ScratchFileSystem::Kind>& info) {
                             switch (info.param) {
                                 case ScratchFileSystem::Kind::tmpfs: return std::string("tmpfs");
                                 case ScratchFileSystem::Kind::ext4: return std::string("ext4");
                                 case ScratchFileSystem::Kind::ext4SmallInodes: return std::string("ext4SmallInodes");
                                 case ScratchFileSystem::Kind::fuse2fs: return std::string("fuse2fs");
                                 case ScratchFileSystem::Kind::fat: return std::string("fat");
                                 case ScratchFileSystem::Kind::tiny: return std::string("tiny");
                             }
                             return std::string();
                         });

TEST_F(DeckDurabilityTest, ADeckWithOtherLinksIsReplacedAndThatIsLoggedOnce) {
    const QString deckPath = home.filePath("deck/buttons.yaml");
    ConfigMutationService& editor = startOn(deckPath, raceDeck(1));
    const QString other = home.filePath("deck/other-name.yaml");
    ASSERT_EQ(::link(QFile::encodeName(deckPath).constData(), QFile::encodeName(other).constData()), 0);
    host_test::LogCapture logs;
    for (int edit = 1; edit <= 2; ++edit) {
        ASSERT_TRUE(applied(
            editor,
            editParams("l" + std::to_string(edit),
                       {updateButtonOperation("phone", "label", EditFieldValue::text("p" + std::to_string(edit)))}),
            {}));
    }
    EXPECT_EQ(labelNumber(readDeckBytes(QFile::encodeName(deckPath).toStdString()), 'p'), 2);
    EXPECT_EQ(labelNumber(readDeckBytes(QFile::encodeName(other).toStdString()), 'p'), 0);
    const auto lines = logs.messages("ConfigMutationService");
    EXPECT_EQ(std::ranges::count_if(lines, [](const QString& line) { return line.contains("other hard links"); }), 1);
}

TEST_F(DeckDurabilityTest, AnEditMeetingADeckBeingSavedIsRefusedAndTheSaveKept) {
    const QString deckPath = home.filePath("deck/buttons.yaml");
    ConfigMutationService& editor = startOn(deckPath, raceDeck(1));
    if (!FileSystem::openForWritingElsewhere(deckPath)) GTEST_SKIP() << "this file system takes no read leases";
    const std::string path = QFile::encodeName(deckPath).toStdString();
    // A save in two writes, its first written.
    const std::string saved = withLabel(raceDeck(1), 'o', 7);
    const std::size_t half = saved.find("  - id: last\n");
    const int writer = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(writeAllTo(writer, std::string_view(saved).substr(0, half)));
    EXPECT_TRUE(editor.deckBeingSavedElsewhere());
    const auto refused =
        applied(editor, editParams("w1", {updateButtonOperation("phone", "label", EditFieldValue::text("p1"))}), {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), SaveRefusals::beingSavedElsewhere());
    ASSERT_TRUE(writeAllTo(writer, std::string_view(saved).substr(half)));
    ::close(writer);
    EXPECT_FALSE(editor.deckBeingSavedElsewhere());
    EXPECT_EQ(readDeckBytes(path), saved);
    // Once saved, the next edit works on the whole of it.
    ASSERT_TRUE(
        applied(editor, editParams("w2", {updateButtonOperation("phone", "label", EditFieldValue::text("p2"))}), {}));
    EXPECT_EQ(readDeckBytes(path), withLabel(saved, 'p', 2));
}

TEST_F(DeckDurabilityTest, AFullDiskIsToldAsSuch) {
    ScratchFileSystem place(ScratchFileSystem::Kind::tiny);
    if (place.path().isEmpty()) GTEST_SKIP() << place.whyNot().toStdString();
    const QString deckPath = place.path() + "/deck/buttons.yaml";
    ConfigMutationService& editor = startOn(deckPath, raceDeck(10));
    {
        // Everything else the disk holds, and never more than the whole of it: should the folder
        // not be on the small file system after all, the filler stops there.
        const int filler =
            ::open(QFile::encodeName(place.path() + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(filler, 0);
        const std::string block(4096, 'x');
        qint64 total = 0;
        ssize_t written = 0;
        while (total < place.capacity() &&
               (written = ::write(filler, block.data(),
                                  static_cast<std::size_t>(std::min<qint64>(4096, place.capacity() - total)))) > 0) {
            total += written;
        }
        const int error = errno;
        ::close(filler);
        ASSERT_TRUE(written < 0 && error == ENOSPC)
            << "the filler wrote " << total << " of at most " << place.capacity()
            << " bytes without filling the disk: " << std::strerror(error);
    }
    const std::string before = readDeckBytes(QFile::encodeName(deckPath).toStdString());
    const auto refused =
        applied(editor, editParams("full", {updateButtonOperation("phone", "label", EditFieldValue::text("p1"))}), {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), SaveRefusals::diskFull());
    EXPECT_NE(refused.error().message.find("full"), std::string::npos);
    EXPECT_EQ(readDeckBytes(QFile::encodeName(deckPath).toStdString()), before);
    // With room again the next edit goes through. (fuse2fs removes nothing from a disk without
    // a free block, so what the refused edit wrote may only go now.)
    ASSERT_TRUE(QFile::remove(place.path() + "/filler"));
    ASSERT_TRUE(
        applied(editor, editParams("room", {updateButtonOperation("phone", "label", EditFieldValue::text("p2"))}), {}));
    EXPECT_EQ(readDeckBytes(QFile::encodeName(deckPath).toStdString()), withLabel(before, 'p', 2));
    // Only the deck is left (FUSE keeps a file removed while open under a hidden name of its
    // own until it is let go, which it is told of after the close has returned).
    QStringList left = QDir(place.path() + "/deck").entryList(QDir::Files | QDir::Hidden);
    left.removeIf([](const QString& name) { return name.startsWith(".fuse_hidden"); });
    EXPECT_EQ(left, QStringList{"buttons.yaml"});
    service.reset();
}

// The full disk's test where the mount tools end with success and mount nothing skips before it
// writes. It runs in a child whose mount tools are stand-ins that do nothing, and which the
// kernel stops (SIGXFSZ) should any file of it grow past 1 MiB.
TEST(DeckDurabilityOnAFileSystemNotMounted, TheFullDiskTestSkipsAndWritesNothingBig) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString tools = folder.filePath("tools");
    const QString temporary = folder.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(tools) && QDir().mkpath(temporary));
    for (const char* name : {"mount", "umount", "fuse2fs", "fusermount3"}) {
        QFile tool(tools + "/" + name);
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly) && tool.write("#!/bin/sh\nexit 0\n") > 0);
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", tools + ":" + environment.value("PATH"));
    environment.insert("TMPDIR", temporary);
    environment.remove("GTEST_OUTPUT");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([] {
        const struct rlimit limit { 1024 * 1024, 1024 * 1024 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    child.start("/proc/self/exe", {"--gtest_filter=DeckDurabilityTest.AFullDiskIsToldAsSuch"});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit)
        << (child.exitCode() == SIGXFSZ ? "a file grew past 1 MiB" : "the child crashed") << ":\n"
        << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  SKIPPED ] DeckDurabilityTest.AFullDiskIsToldAsSuch")) << output.toStdString();
    EXPECT_TRUE(output.contains("the file system asked for is not mounted there")) << output.toStdString();
}

// A reader that holds the deck open from before an edit keeps reading that whole text.
TEST_F(DeckDurabilityTest, AReaderHoldingAFormerDeckReadsItWholeWhileEditsLand) {
    const std::string start = raceDeck(20);
    ConfigMutationService& editor = startOn(home.filePath("deck/buttons.yaml"), start);
    const std::string path = QFile::encodeName(home.filePath("deck/buttons.yaml")).toStdString();
    std::string expected = start;
    for (int edit = 1; edit <= 100; ++edit) {
        const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        // Slowly, as a throttled reader would: half now, the rest after the edit.
        std::string read(expected.size() / 2, '\0');
        ASSERT_EQ(::read(held, read.data(), read.size()), static_cast<ssize_t>(read.size()));
        ASSERT_TRUE(applied(
            editor,
            editParams("r" + std::to_string(edit),
                       {updateButtonOperation("phone", "label", EditFieldValue::text("p" + std::to_string(edit)))}),
            {}));
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(held, buffer, sizeof buffer)) > 0) read.append(buffer, static_cast<std::size_t>(got));
        ::close(held);
        ASSERT_EQ(read, expected) << edit;
        EXPECT_TRUE(service->configLoadValidator().decodeDocument(read));
        expected = withLabel(expected, 'p', edit);
    }
    EXPECT_EQ(readDeckBytes(path), expected);
}

// A host that edits a deck, run as a child process (EditsUntilKilled) and killed at a random
// moment within an edit.
class EditingHost {
public:
    EditingHost(const QString& deckPath, long firstEdit) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CORVANE_DURABILITY_DECK", deckPath);
        environment.insert("CORVANE_DURABILITY_FIRST", QString::number(firstEdit));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(),
                       {"--gtest_filter=DeckDurabilityTest.EditsUntilKilled", "--gtest_also_run_disabled_tests"});
    }
    bool started() { return process_.waitForStarted(); }
    // Waits for `count` more answers; false when the host stopped answering.
    bool answers(int count) {
        for (const int until = answered_ + count; answered_ < until;) {
            if (!process_.waitForReadyRead(120000)) return false;
            takeAnswers();
        }
        return true;
    }
    // The last edit answered before the kill, answers printed in its last moment included.
    long kill() {
        process_.kill();
        process_.waitForFinished();
        takeAnswers();
        return lastAnswered_;
    }

private:
    void takeAnswers() {
        pending_ += process_.readAll().toStdString();
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
            const std::string line = pending_.substr(0, end);
            if (line.rfind("answered ", 0) == 0) {
                lastAnswered_ = std::stol(line.substr(9));
                ++answered_;
            }
        }
    }

    QProcess process_;
    std::string pending_;
    int answered_ = 0;
    long lastAnswered_ = 0;
};

class DeckDurabilityKills : public DeckDurabilityTest, public ::testing::WithParamInterface<ScratchFileSystem::Kind> {};

// Two decks in one folder, each edited by a host of its own, both killed at random moments: at
// the next start each holds its own text, with the last edit answered or the one after it.
TEST_P(DeckDurabilityKills, TwoDecksInOneFolderEachComeBackAsThemselves) {
    const int kills = countFromEnvironment("CORVANE_DURABILITY_KILLS", 6);
    ScratchFileSystem place(GetParam());
    if (place.path().isEmpty()) GTEST_SKIP() << place.whyNot().toStdString();
    const QString folder = place.path() + "/decks";
    QDir().mkpath(folder);
    // Through FUSE a write costs a round trip per piece: a smaller deck keeps the test short.
    const int fillerPages = place.renamesInSteps() ? 100 : 1000;
    struct Deck {
        QString path;
        std::string start;
        long lastAnswered = 0;
    };
    Deck decks[] = {{folder + "/one.yaml", raceDeck(fillerPages) + "# one\n"},
                    {folder + "/two.yaml", raceDeck(fillerPages) + "# two\n"}};
    for (const Deck& deck : decks) {
        QFile out(deck.path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) &&
                    out.write(deck.start.data(), static_cast<qint64>(deck.start.size())));
    }
    std::mt19937 dice(static_cast<std::uint32_t>(std::random_device{}()));
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        std::vector<std::unique_ptr<EditingHost>> hosts;
        for (const Deck& deck : decks) {
            hosts.push_back(std::make_unique<EditingHost>(deck.path, deck.lastAnswered + 1));
            ASSERT_TRUE(hosts.back()->started());
        }
        for (auto& host : hosts) ASSERT_TRUE(host->answers(1 + static_cast<int>(dice() % 3))) << "a host stopped";
        for (std::size_t n = 0; n < hosts.size(); ++n) {
            std::this_thread::sleep_for(std::chrono::microseconds(dice() % 20000));
            decks[n].lastAnswered = std::max(decks[n].lastAnswered, hosts[n]->kill());
        }
        for (Deck& deck : decks) {
            SCOPED_TRACE(deck.path.toStdString());
            // What the next start does first.
            ConfigDocumentStore(deck.path).restoreLeftovers();
            const std::string found = readDeckBytes(QFile::encodeName(deck.path).toStdString());
            const auto phone = labelNumber(found, 'p');
            ASSERT_TRUE(phone) << "no whole deck after the kill";
            EXPECT_TRUE(*phone == deck.lastAnswered || *phone == deck.lastAnswered + 1)
                << "found p" << *phone << " after the answer of p" << deck.lastAnswered;
            EXPECT_EQ(found, withLabel(deck.start, 'p', *phone));
            deck.lastAnswered = *phone;
        }
        // Nothing of the hosts' is left (FUSE's own names for files removed while open aside).
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeIf([](const QString& name) { return name.startsWith(".fuse_hidden"); });
        EXPECT_EQ(left, (QStringList{"one.yaml", "two.yaml"}));
    }
}

INSTANTIATE_TEST_SUITE_P(, DeckDurabilityKills,
                         ::testing::Values(ScratchFileSystem::Kind::tmpfs, ScratchFileSystem::Kind::fuse2fs),
                         [](const ::testing::TestParamInfo<ScratchFileSystem::Kind>& info) {
                             return std::string(info.param == ScratchFileSystem::Kind::tmpfs ? "tmpfs" : "fuse2fs");
                         });

// The host that the test above kills: edits until it is killed, telling each answer.
TEST_F(DeckDurabilityTest, EditsUntilKilled) {
    const char* deck = std::getenv("CORVANE_DURABILITY_DECK");
    // Only TwoDecksInOneFolderEachComeBackAsThemselves runs it, in a child process; in the
    // suite's own run there is nothing to do (a skip would read as a test that could not run).
    if (!deck) return;
    ConfigMutationService& editor = startOn(QString::fromUtf8(deck), readDeckBytes(deck));
    for (long edit = countFromEnvironment("CORVANE_DURABILITY_FIRST", 1);; ++edit) {
        const auto result = applied(
            editor,
            editParams("k" + std::to_string(edit),
                       {updateButtonOperation("phone", "label", EditFieldValue::text("p" + std::to_string(edit)))}),
            {});
        ASSERT_TRUE(result) << result.error().message;
        std::printf("answered %ld\n", edit);
        std::fflush(stdout);
    }
}

}  // namespace
}  // namespace corvane

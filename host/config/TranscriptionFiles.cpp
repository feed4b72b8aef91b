/*
 * Stores transcripts and dictations as Markdown files and reads the transcripts back as history
 * entries. The transcript operations check the names they are given, open the button's folder
 * through ownFolder, then act on files inside it by bare name; full paths serve their logs and
 * errors. save writes the front matter that entryFrom and transcriptText take apart again, so a
 * change of format concerns both sides. archiveDictation names its files from the clock, and
 * nothing here reads them back. No file contents are kept between calls.
 */
#include "host/config/TranscriptionFiles.h"

#include "host/config/ConfigLogging.h"
#include "host/discovery/FrontmatterParser.h"
#include "host/platform/files/FileSystem.h"
#include "host/platform/files/PrivateFolder.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <optional>

namespace corvane {

namespace {

constexpr QLatin1StringView markdownSuffix(".md");
// A second's dictations beyond this many are refused rather than searched for a free name.
constexpr int maxNamesPerSecond = 1000;

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A path that was refused before any file operation: the error names it, with EINVAL.
FileError refused(FileError::Operation operation, const QString& path) { return FileError{operation, path, EINVAL}; }

// The folder `relative` below the config folder, created with its parents when missing; all of
// them are the host's own (never followed when a link, and private), the config folder the
// user's.
std::expected<PrivateFolder, FileError> ownFolder(const QString& configDirectory, const QString& relative,
                                                  PrivateFolder::Missing missing = PrivateFolder::Missing::create) {
    return PrivateFolder::open(configDirectory, relative, missing);
}

// The transcript without its front matter: the text trimmed, and when it opens with "---", what
// follows the first later "\n---", trimmed again; without one, the whole trimmed text.
std::string transcriptText(const std::string& fileText) {
    const QString trimmed = QString::fromStdString(fileText).trimmed();
    if (!trimmed.startsWith(QLatin1String("---"))) return trimmed.toStdString();
    // Starting at 3 lets the newline right after the opening dashes match, for an empty front
    // matter. With the lines ---, date: "D", --- and hi, the closing marker is found at 13, and
    // mid(17) trimmed gives hi.
    const qsizetype closing = trimmed.indexOf(QLatin1String("\n---"), 3);
    if (closing < 0) return trimmed.toStdString();
    return trimmed.mid(closing + 4).trimmed().toStdString();
}

}  // namespace

TranscriptionFiles::TranscriptionFiles(QString configDirectory, Clock& clock, LocalDates dates)
    : configDirectory_(std::move(configDirectory)), clock_(clock), dates_(std::move(dates)) {}

bool TranscriptionFiles::isPlainPathComponent(std::string_view text) {
    // As a button id, ".." would turn the folder into transcriptions/.., which is the config
    // folder itself. A NUL would end the path early in a system call.
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string_view::npos &&
           text.find('\0') == std::string_view::npos;
}

bool TranscriptionFiles::isTimestamp(std::string_view text) {
    // A d stands for a digit, the hyphen for itself. Only the shape is checked: 20240131-090507
    // passes, 20240131-9057 fails on its length, and 20241399-000000 passes though it is no date.
    constexpr std::string_view shape = "dddddddd-dddddd";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool matches = shape[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == shape[i];
        if (!matches) return false;
    }
    return true;
}

QString TranscriptionFiles::buttonRelative(const std::string& buttonId) {
    return QStringLiteral("transcriptions/") + QString::fromStdString(buttonId);
}

QString TranscriptionFiles::buttonFolder(const std::string& buttonId) const {
    return configDirectory_ + '/' + buttonRelative(buttonId);
}

std::string TranscriptionFiles::displayDate(const std::string& timestamp) const {
    if (const auto moment = dates_.parseStamp(timestamp)) return dates_.displayDate(*moment);
    return timestamp;
}

TranscriptionFiles::History TranscriptionFiles::readHistory(const std::string& buttonId) const {
    History history;
    if (!isPlainPathComponent(buttonId)) return history;
    auto reportFailure = [&](const FileError& error) {
        qCCritical(lcConfigService, "Failed to read transcriptions for '%s': %s", buttonId.c_str(),
                   error.describe().c_str());
    };
    auto folder = ownFolder(configDirectory_, buttonRelative(buttonId), PrivateFolder::Missing::fail);
    if (!folder) {
        // Only a missing folder counts as absent; one that is refused or cannot be opened is
        // reported and counts as existing, with no entries.
        history.folderExists = !folder.error().notFound();
        if (history.folderExists) reportFailure(folder.error());
        return history;
    }
    history.folderExists = true;
    auto names = folder->entryNames();
    if (!names) {
        reportFailure(names.error());
        return history;
    }
    QStringList transcripts;
    for (const QString& name : *names) {
        // A file named just .md would give an empty timestamp. Other names need not have the
        // timestamp shape: notes.md is listed, with notes as its timestamp.
        if (name.endsWith(markdownSuffix) && name.size() > markdownSuffix.size()) transcripts.push_back(name);
    }
    // Timestamps have a fixed width with the largest unit first, so descending text order is
    // newest first. A read failure below therefore costs the older transcripts.
    std::ranges::sort(transcripts, std::greater<>());
    for (const QString& name : transcripts) {
        const auto text = folder->readText(name);
        if (!text) {
            reportFailure(text.error());
            break;
        }
        history.entries.push_back(entryFrom(name, *text));
    }
    return history;
}

TranscriptionEntry TranscriptionFiles::entryFrom(const QString& fileName, const std::string& text) const {
    TranscriptionEntry entry;
    entry.timestamp = fileName.chopped(markdownSuffix.size()).toStdString();
    std::optional<std::string> date;
    if (const auto frontMatter = FrontmatterParser::parse(text)) {
        if (const auto found = frontMatter->find("date"); found != frontMatter->end()) date = found->second;
    }
    // The date stored at saving wins, so it keeps the format of that time even if the user's
    // locale has changed since.
    entry.date = date ? *date : displayDate(entry.timestamp);
    entry.text = transcriptText(text);
    return entry;
}

std::expected<void, FileError> TranscriptionFiles::save(std::string_view text, const std::string& buttonId,
                                                        const std::string& timestamp) const {
    const QString folder = buttonFolder(buttonId);
    const QString name = QString::fromStdString(timestamp) + markdownSuffix;
    const QString file = folder + '/' + name;
    // So far only strings were built, which the error needs; the disk is not touched until both
    // names pass.
    if (!isPlainPathComponent(buttonId) || !isTimestamp(timestamp)) {
        return std::unexpected(refused(FileError::Operation::write, file));
    }
    const auto opened = ownFolder(configDirectory_, buttonRelative(buttonId));
    if (!opened) return std::unexpected(opened.error());
    if (opened->created()) qCInfo(lcConfigService, "Created transcription directory: %s", qUtf8Printable(folder));
    // The reader stops at the first closing marker, so a line of dashes inside the transcript
    // survives as text. Whitespace at either end of the transcript is lost on reading.
    const std::string content = "---\ndate: \"" + displayDate(timestamp) + "\"\n---\n" + std::string(text);
    if (auto written = opened->writeAtomically(name, content); !written) {
        return std::unexpected(written.error());
    }
    qCInfo(lcConfigService, "Saved transcription: %s", qUtf8Printable(file));
    return {};
}

std::expected<void, TranscriptionFiles::DeleteFailure> TranscriptionFiles::remove(const std::string& buttonId,
                                                                                  const std::string& timestamp) const {
    const QString file = buttonFolder(buttonId) + '/' + QString::fromStdString(timestamp) + markdownSuffix;
    // Looser than save, which demands a full timestamp: readHistory also lists files with other
    // names, and those can be deleted too.
    if (!isPlainPathComponent(buttonId) || !isPlainPathComponent(timestamp)) {
        return std::unexpected(refused(FileError::Operation::remove, file));
    }
    const QString name = QString::fromStdString(timestamp) + markdownSuffix;
    // Opened without creating, so deleting for a button without a history makes no folder for it.
    auto folder = ownFolder(configDirectory_, buttonRelative(buttonId), PrivateFolder::Missing::fail);
    const auto notFound = [&] {
        return std::unexpected(ConfigError::parseError("Transcription file not found: " + timestamp + ".md"));
    };
    if (!folder) {
        if (folder.error().notFound()) return notFound();
        return std::unexpected(folder.error());
    }
    // Asked first so that a missing file gives the not-found message; an error from the removal
    // itself goes out as a file error.
    if (auto standing = folder->statusOf(name); !standing) {
        if (standing.error().notFound()) return notFound();
        return std::unexpected(standing.error());
    }
    if (auto removed = folder->remove(name); !removed) return std::unexpected(removed.error());
    qCInfo(lcConfigService, "Deleted transcription: %s", qUtf8Printable(file));
    return {};
}

std::expected<QString, FileError> TranscriptionFiles::archiveDictation(std::string_view text, bool isSpeakdown) const {
    // Read once, so the month folder and the stamp agree even when a month ends during the call.
    const Clock::WallTime now = clock_.wallNow();
    const QString relative =
        QString::fromLatin1(isSpeakdown ? "speakdown" : "dictate") + '/' + fromView(dates_.month(now));
    const QString folder = configDirectory_ + '/' + relative;
    auto opened = ownFolder(configDirectory_, relative);
    if (!opened) return std::unexpected(opened.error());
    const QString stamp = fromView(dates_.stamp(now));
    // createNew refuses a taken name, which sends the loop on: 20240131-090507.md, then
    // 20240131-090507-2.md, up to -1000. An error of another kind ends it at once.
    for (int attempt = 1; attempt <= maxNamesPerSecond; ++attempt) {
        const QString name = (attempt == 1 ? stamp : stamp + '-' + QString::number(attempt)) + markdownSuffix;
        auto written = opened->writeAtomically(name, text, {.mode = FileSystem::WriteMode::createNew});
        if (written) return opened->filePath(name);
        if (!written.error().alreadyExists()) return std::unexpected(written.error());
    }
    return std::unexpected(FileError{FileError::Operation::create, folder + '/' + stamp + markdownSuffix, EEXIST});
}

}  // namespace corvane

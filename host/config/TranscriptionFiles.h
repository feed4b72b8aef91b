#pragma once

#include "core/model/TranscriptionEntry.h"
#include "host/config/ConfigError.h"
#include "host/platform/files/FileError.h"
#include "host/platform/time/Clock.h"
#include "host/platform/time/LocalDates.h"

#include <QtCore/QString>

#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

// The files behind the buttons' transcript histories and the dictation archive, in the config
// folder:
//   transcriptions/<button id>/<timestamp>.md   one transcript, under a "date" front matter
//   dictate/<yyyy-MM>/<yyyyMMdd-HHmmss>.md      the text of one dictation press
//   speakdown/<yyyy-MM>/<yyyyMMdd-HHmmss>.md    the same in speak-down mode
// Button ids and timestamps come from phones and the deck: one that is not a single plain
// path component (empty, ".", "..", holding "/" or NUL) never reaches the file system.
// Dates are written in the user's locale and time zone. The files and their folders are private
// to the user (0600 / 0700); what earlier versions made readable by everyone is narrowed when
// the host next writes there. The folders below the config folder are the host's own: a symbolic
// link among them, or at a transcript, is refused (logged), never followed. Main thread only.
class TranscriptionFiles {
public:
    struct History {
        // Newest (largest timestamp) first.
        std::vector<TranscriptionEntry> entries;
        bool folderExists = false;
    };
    // Deleting fails with "Transcription file not found: <timestamp>.md" or a file error.
    using DeleteFailure = std::variant<ConfigError, FileError>;

    TranscriptionFiles(QString configDirectory, Clock& clock, LocalDates dates);

    static bool isPlainPathComponent(std::string_view text);
    // "yyyyMMdd-HHmmss" in ASCII digits: the only timestamps a transcript is saved under.
    static bool isTimestamp(std::string_view text);

    // The button's transcripts, read afresh; a missing folder gives none. A file that cannot
    // be read ends the reading (logged); the transcripts read before it are kept.
    History readHistory(const std::string& buttonId) const;

    // Writes the transcript atomically, replacing one with the same timestamp; creates the
    // button's folder when needed.
    std::expected<void, FileError> save(std::string_view text, const std::string& buttonId,
                                        const std::string& timestamp) const;
    std::expected<void, DeleteFailure> remove(const std::string& buttonId, const std::string& timestamp) const;

    // Archives the dictated text under the current month and second; a second press within
    // the same second gets a name of its own ("…-2.md"). Returns the file written.
    std::expected<QString, FileError> archiveDictation(std::string_view text, bool isSpeakdown) const;

    // "date" of a transcript named by its timestamp: the timestamp shown in the user's format,
    // or the timestamp itself when it is not one.
    std::string displayDate(const std::string& timestamp) const;

private:
    // "transcriptions/<button id>", below the config folder.
    static QString buttonRelative(const std::string& buttonId);
    QString buttonFolder(const std::string& buttonId) const;
    TranscriptionEntry entryFrom(const QString& fileName, const std::string& text) const;

    QString configDirectory_;
    Clock& clock_;
    LocalDates dates_;
};

}  // namespace corvane

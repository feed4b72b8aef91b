#pragma once

#include "host/config/DeckFile.h"
#include "host/platform/files/FileError.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QUrl>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class ConfigLoadValidator;
class HttpClient;
struct HttpResponse;
struct HttpFailure;

// The deck a first run starts with. When the deck file is missing it is created, from a
// starter downloaded from the configured endpoint when that answers 200 with a UTF-8 deck
// that decodes and validates, else from the template built in here. A file that exists, or
// that appears while the download runs, is never replaced.
class StarterDeck {
public:
    // The download may take this long; then the template is used, so start-up never hangs.
    static constexpr std::chrono::seconds downloadTimeout{10};

    // The built-in deck: two pages of three prompt buttons, with comments that explain the format.
    static std::string_view templateText();

    // An empty `endpoint` means no download: the template is used at once.
    StarterDeck(const ConfigLoadValidator& validator, HttpClient& http, QUrl endpoint);

    // Makes sure the deck file exists, in the change's turn. Network and content problems fall
    // back to the template; only a failed write fails (a file that now exists counts as
    // success). Keep the StarterDeck alive while this runs; if it is destroyed meanwhile,
    // nothing is written.
    QCoro::Task<std::expected<void, FileError>> ensureConfigFile(DeckFile::Change& change);

private:
    // The answer's text when it is an acceptable starter deck.
    std::optional<std::string> acceptedStarter(const std::expected<HttpResponse, HttpFailure>& answer) const;
    std::expected<void, FileError> create(const DeckFile::Change& change, const std::string& text) const;

    const ConfigLoadValidator& validator_;
    HttpClient& http_;
    QUrl endpoint_;
    // Lets a running download notice that this object is gone.
    std::shared_ptr<const bool> lifetime_ = std::make_shared<const bool>(true);
};

}  // namespace corvane

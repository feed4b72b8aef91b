#include "host/app/LaunchOptions.h"

#include "core/model/ProductInfo.h"

#include <QtCore/QFileInfo>

#include <optional>

namespace corvane::LaunchOptions {

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::expected<Request, QString> parse(const QStringList& arguments) {
    std::optional<QString> refusal;
    const auto refuse = [&refusal](QString sentence) {
        if (!refusal) refusal = std::move(sentence);
    };
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument == QLatin1String("--config")) {
            if (++index == arguments.size()) refuse(QStringLiteral("--config needs the path of a deck file"));
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return Request::showHelp;
        } else if (argument == QLatin1String("--version")) {
            return Request::showVersion;
        } else if (argument != QLatin1String("--test-mode")) {
            refuse(argument.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option '%1'").arg(argument)
                                                         : QStringLiteral("unexpected argument '%1'").arg(argument));
        }
    }
    if (refusal) return std::unexpected(*refusal);
    return Request::run;
}

QString usage(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [--config PATH] [--test-mode]\n"
               "Serves the button deck to the paired phones and runs their presses on this desktop.\n"
               "\n"
               "Options:\n"
               "  --config PATH  use the deck file at PATH instead of ~/.corvane/buttons.yaml\n"
               "  --test-mode    use the fixed pairing code of test mode and allow test decks\n"
               "  -h, --help     show this help and exit\n"
               "  --version      show the version and exit\n")
        .arg(QFileInfo(program).fileName());
}

QString versionLine() { return fromView(ProductInfo::displayName) + QLatin1Char(' ') + fromView(ProductInfo::version); }

}  // namespace corvane::LaunchOptions

/*
 * Works on the command line as a list of strings, before any application object is needed.
 * withoutToolkitOptions drops the options Qt would consume, and parse then judges what is left,
 * since to parse a Qt option is an unknown one. Both treat the word after "--config" as a path,
 * and they have to agree on that, or a path that looks like an option would be dropped or refused.
 */
#include "host/app/LaunchOptions.h"

#include "core/model/ProductInfo.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

namespace corvane::LaunchOptions {

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Qt's own options on Linux (its application classes and the X11 platform), written with one
// dash or two: those followed by a value, and those that stand alone. A value may also follow
// an option after "=" ("-style=fusion").
constexpr std::array toolkitOptionsWithValue = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "geometry",
    "qwindowicon",     "icon",
    "qwindowtitle",    "title",
    "display",         "name",
    "visual",          "session",
    "style",           "stylesheet",
    "dialogs",
};
// These take no following argument, but the "=" form still matches, as optionName cuts the value
// off first.
constexpr std::array toolkitFlags = {"reverse", "widgetcount", "nograb",       "dograb",
                                     "sync",    "testability", "qmljsdebugger"};

// The option's name without its dashes and any "=value"; empty when it is no option.
QString optionName(const QString& argument) {
    // "--style=fusion" and "-style=fusion" both give "style". A plain word or a lone dash gives an
    // empty name, which matches neither table, so the caller keeps the argument.
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) return {};
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) name.truncate(equals);
    return name;
}

bool isOneOf(const QString& name, const auto& names) {
    return std::ranges::any_of(names, [&name](const char* each) { return name == QLatin1String(each); });
}

}  // namespace

// A refusal is remembered, not returned at once, so that a later "--help" still wins: "--bogus
// --help" gives showHelp. With several faults the first one is reported.
std::expected<Request, QString> parse(const QStringList& arguments) {
    std::optional<QString> refusal;
    const auto refuse = [&refusal](QString sentence) {
        if (!refusal) refusal = std::move(sentence);
    };
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument == QLatin1String("--config")) {
            // The increment steps over the path, so in "--config --help" the second word is never
            // seen as an option. The option is matched as a whole word; "--config=PATH" ends up
            // refused as unknown.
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

// From "host -platform xcb --test-mode" this keeps "host --test-mode". The program's name stays
// whatever it looks like, because parse starts at index 1.
QStringList withoutToolkitOptions(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (index == 0) {
            kept.push_back(argument);
            continue;
        }
        // Tested ahead of the tables so that a deck path such as "-style" is kept, not taken for a
        // Qt option.
        if (argument == QLatin1String("--config")) {
            kept.push_back(argument);
            if (index + 1 < arguments.size()) kept.push_back(arguments[++index]);
            continue;
        }
        const QString name = optionName(argument);
        if (isOneOf(name, toolkitFlags)) continue;
        if (isOneOf(name, toolkitOptionsWithValue)) {
            // "-style fusion" takes the next argument; "-style=fusion" holds its value.
            if (!argument.contains(QLatin1Char('=')) && index + 1 < arguments.size()) ++index;
            continue;
        }
        // Unknown options are kept too, so that parse can name them in its refusal.
        kept.push_back(argument);
    }
    return kept;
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

/*
 * Runs avahi-browse once and turns its parsable output into a list of services. Only lines for
 * resolved services are used; they are split at semicolons, and the name and the TXT items then
 * have their escapes undone. If the program does not finish, the list is empty, just as when
 * nothing was found.
 */
#include "tests/host/server/AvahiBrowser.h"

#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <cctype>

namespace corvane::host_test {

namespace {

// Undoes avahi-browse's escapes: "\DDD" is a byte in decimal, "\c" the character c.
std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
        } else if (i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isdigit(static_cast<unsigned char>(text[i + 2])) &&
                   std::isdigit(static_cast<unsigned char>(text[i + 3]))) {
            // Works byte by byte, so "\195\169" becomes the two UTF-8 bytes of one accented
            // letter. The index moves by 3 here and by 1 in the loop, past all four characters.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 3)));
            i += 3;
        } else {
            out += text[++i];
        }
    }
    return out;
}

// The TXT field: quoted items separated by spaces, each "key=value".
std::map<std::string, std::string> txtItems(const std::string& field) {
    std::map<std::string, std::string> items;
    std::size_t i = 0;
    while ((i = field.find('"', i)) != std::string::npos) {
        std::string item;
        for (++i; i < field.size() && field[i] != '"'; ++i) {
            // Copies the backslash together with the character after it, so an escaped quote does
            // not end the item; the escapes are undone once the item is complete.
            if (field[i] == '\\' && i + 1 < field.size()) item += field[i++];
            item += field[i];
        }
        // Steps over the closing quote, which the next search would otherwise take for an opening
        // one.
        ++i;
        item = unescaped(item);
        const auto equals = item.find('=');
        // An item without "=" becomes a key with an empty value, and a repeated key keeps its last
        // value.
        items[item.substr(0, equals)] = equals == std::string::npos ? std::string() : item.substr(equals + 1);
    }
    return items;
}

}  // namespace

std::vector<BrowsedService> browseServices(const QString& type) {
    QProcess browse;
    browse.start(QStringLiteral("avahi-browse"),
                 {QStringLiteral("--resolve"), QStringLiteral("--terminate"), QStringLiteral("--parsable"),
                  QStringLiteral("--no-db-lookup"), type});
    // Also false when the program could not be started.
    if (!browse.waitForFinished(15000)) {
        browse.kill();
        // Lets the killed process end before its QProcess is destroyed.
        browse.waitForFinished(1000);
        return {};
    }
    std::vector<BrowsedService> services;
    for (const QByteArray& line : browse.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("=;")) continue;
        // =;interface;protocol;name;type;domain;host;address;port;txt
        const QList<QByteArray> fields = line.split(';');
        if (fields.size() < 10) continue;
        // A TXT value may itself contain semicolons, so everything from the tenth field on is
        // joined again before it is parsed.
        services.push_back({
            .name = unescaped(fields[3].toStdString()),
            .type = fields[4].toStdString(),
            .domain = fields[5].toStdString(),
            .address = fields[7].toStdString(),
            .port = fields[8].toInt(),
            .txtRecord = txtItems(fields.mid(9).join(';').toStdString()),
        });
    }
    return services;
}

}  // namespace corvane::host_test

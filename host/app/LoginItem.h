#pragma once

#include <QtCore/QString>

#include <expected>
#include <optional>

namespace corvane {

// Starting the host when the user logs in: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<app id>.desktop). It is enabled while the entry exists and is
// not hidden.
class LoginItem {
public:
    // The entry at `entryPath` starting `program`.
    LoginItem(QString entryPath, QString program);
    // The user's entry for the installed program (see installedProgram), else for this one.
    static LoginItem forApplication();
    // The program that the installed desktop entry (dev.corvane.host.desktop in the XDG data
    // folders) starts, when one names a program that exists.
    static std::optional<QString> installedProgram();

    bool isEnabled() const;
    // Writes the entry, replacing any in one step; the reason when it could not be written.
    std::expected<void, QString> registerItem();
    // Removes the entry; nothing to do when there is none.
    std::expected<void, QString> unregisterItem();

    const QString& entryPath() const { return entryPath_; }

    // The Exec line's value that runs `program` with no arguments, quoted as desktop entries
    // quote.
    static QString execValue(const QString& program);

private:
    QString entryPath_;
    QString program_;
};

}  // namespace corvane

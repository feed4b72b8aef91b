/*
 * Reads a terminal's folder, program and git branch from its window title, using only text rules
 * for the title and plain file reads for git. The folder is parsed first because the branch lookup
 * starts from it; the running program is parsed separately from the same title. Whatever can't be
 * determined comes back as an absent value, so a caller may get any mix of the fields. The git
 * lookup walks up the folder path until a HEAD turns up, then reads the branch from that file.
 */
#include "host/actions/TerminalContextReader.h"

#include "host/platform/files/XdgLocations.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>

#include <pwd.h>
#include <array>
#include <vector>

namespace corvane::TerminalContextReader {

namespace {

constexpr std::array<std::string_view, 2> separators = {" \u2014 ", " - "};
// More than any HEAD or .git file holds; a larger file is not one.
constexpr qint64 gitFileLimit = 64 * 1024;

// The position and length of the earliest separator at or after `from`.
std::pair<std::size_t, std::size_t> nextSeparator(std::string_view text, std::size_t from = 0) {
    // Starting at npos lets the first hit win and also serves as the "none" answer, with length 0.
    std::pair<std::size_t, std::size_t> found{std::string_view::npos, 0};
    for (const std::string_view separator : separators) {
        const std::size_t at = text.find(separator, from);
        if (at < found.first) found = {at, separator.size()};
    }
    return found;
}

std::vector<std::string_view> splitAtSeparators(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto [at, length] = nextSeparator(text, start);
        if (at == std::string_view::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + length;
    }
    // The remainder is added even when empty, so the result has at least one part: "vim" gives
    // one, "a - b" gives two.
    parts.push_back(text.substr(start));
    return parts;
}

// Blanks and tabs at both ends; line ends stay.
std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<std::string> processFromPart(std::string_view part) {
    const std::string_view trimmed = trimBlanks(part);
    // The multiplication sign marks a window size such as 80×24, which is not a program.
    if (trimmed.empty() || trimmed.find("\u00d7") != std::string_view::npos) return std::nullopt;
    return std::string(trimmed);
}

// A regular file's text, as long as it is small and valid UTF-8.
std::optional<QString> readSmallTextFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > gitFileLimit) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The read is capped as well, since the file may have grown after its size was checked.
    const QByteArray bytes = file.read(gitFileLimit);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

std::optional<std::string> branchFromHead(const QString& headPath) {
    const auto text = readSmallTextFile(headPath);
    if (!text) return std::nullopt;
    const QString head = text->trimmed();
    const QLatin1String branchRef("ref: refs/heads/");
    // Only the prefix is cut, so slashes in a branch name stay: "ref: refs/heads/feature/x" gives
    // "feature/x".
    if (head.startsWith(branchRef)) return head.mid(branchRef.size()).toStdString();
    if (head.size() >= 7) return head.left(7).toStdString();
    return std::nullopt;
}

// The HEAD that the ".git" of `folder` leads to, when there is one: inside a ".git" folder,
// or inside the folder a ".git" file names with "gitdir: <path>" (relative to `folder`).
std::optional<QString> headOf(const QDir& folder) {
    const QString git = folder.filePath(QStringLiteral(".git"));
    const QFileInfo gitInfo(git);
    if (gitInfo.isDir()) {
        const QString head = QDir(git).filePath(QStringLiteral("HEAD"));
        if (QFileInfo::exists(head)) return head;
        return std::nullopt;
    }
    if (!gitInfo.isFile()) return std::nullopt;
    const auto pointer = readSmallTextFile(git);
    const QLatin1String prefix("gitdir:");
    if (!pointer) return std::nullopt;
    const QString line = pointer->section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!line.startsWith(prefix)) return std::nullopt;
    // An absolute path passes through filePath unchanged, while a relative one such as
    // "../.git/worktrees/x" is resolved against `folder`; cleanPath then folds the "..".
    const QString gitDir = QDir::cleanPath(folder.filePath(line.mid(prefix.size()).trimmed()));
    const QString head = QDir(gitDir).filePath(QStringLiteral("HEAD"));
    if (QFileInfo::exists(head)) return head;
    return std::nullopt;
}

}  // namespace

TerminalContext buildTerminalContext(const std::optional<std::string>& title) {
    TerminalContext context;
    context.workingDirectory = parseWorkingDirectoryFromTitle(title);
    // Without a folder there is nowhere to look for a repository, so the branch stays absent.
    if (context.workingDirectory) context.gitBranch = getGitBranch(*context.workingDirectory);
    context.runningProcess = parseRunningProcess(title);
    context.windowTitle = title;
    return context;
}

std::optional<std::string> parseWorkingDirectoryFromTitle(const std::optional<std::string>& title) {
    if (!title || title->empty()) return std::nullopt;
    const std::string_view text = *title;
    const auto startsWithPath = [](std::string_view candidate) {
        return candidate.starts_with('/') || candidate.starts_with('~');
    };
    std::optional<std::string_view> folder;
    // The "host: path" form is tried first. Its path ends at the first blank, so "me@box: ~/src
    // vim" gives "~/src".
    if (const std::size_t colon = text.find(": "); colon != std::string_view::npos) {
        const std::string_view after = text.substr(colon + 2);
        const std::string_view word = after.substr(0, after.find(' '));
        if (startsWithPath(word)) folder = word;
    }
    // With no separator the position is npos, and substr then takes the whole title.
    if (!folder && startsWithPath(text)) folder = text.substr(0, nextSeparator(text).first);
    if (!folder) return std::nullopt;
    return expandTilde(std::string(*folder));
}

std::optional<std::string> parseRunningProcess(const std::optional<std::string>& title) {
    if (!title || title->empty()) return std::nullopt;
    const auto parts = splitAtSeparators(*title);
    if (parts.size() >= 2) {
        if (auto process = processFromPart(parts.back())) return process;
        // Needs three parts so that the title's first part is never taken for the program: "app -
        // vim - 80×24" gives "vim", while "app - 80×24" goes on to the parentheses.
        if (parts.size() >= 3)
            if (auto process = processFromPart(parts[parts.size() - 2])) return process;
    }
    const std::size_t open = title->find('(');
    if (open == std::string::npos) return std::nullopt;
    const std::size_t close = title->find(')', open + 1);
    if (close == std::string::npos) return std::nullopt;
    return title->substr(open + 1, close - open - 1);
}

std::string expandTilde(const std::string& path) {
    if (!path.starts_with('~')) return path;
    const std::size_t slash = path.find('/');
    // For "~bob/x" the slash is at 4, so the user is the 3 characters "bob" and the rest is "/x";
    // a bare "~" gives an empty user, meaning the current one.
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
    if (user.empty()) return XdgLocations::homeDirectory().toStdString() + rest;
    const passwd* entry = ::getpwnam(user.c_str());
    // An unknown user leaves the path as it was, tilde included.
    if (!entry || !entry->pw_dir) return path;
    return std::string(entry->pw_dir) + rest;
}

std::optional<std::string> getGitBranch(const std::string& folder) {
    if (folder.empty() || folder == "/") return std::nullopt;
    // Cleaning drops doubled and trailing slashes, so that each cut at the last slash below really
    // goes up one folder.
    QString current = QDir::cleanPath(QString::fromStdString(folder));
    while (true) {
        // The nearest HEAD settles the answer, even when no branch can be read from it; a ".git"
        // that leads to no HEAD lets the walk go on.
        if (const auto head = headOf(QDir(current))) return branchFromHead(*head);
        // Up by one folder, by the text alone; the root folder is not searched.
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        // "/home/a" becomes "/home", whose slash is at 0, and the walk ends there; a relative path
        // ends at -1 once no slash is left.
        if (slash <= 0) return std::nullopt;
        current.truncate(slash);
    }
}

}  // namespace corvane::TerminalContextReader

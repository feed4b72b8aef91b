/*
 * Points the home and XDG variables at a temporary folder and puts the earlier values back at the
 * end. Each change goes through setVariable, which remembers the old value first; the destructor
 * walks that map, and the file helpers resolve names against the same folder.
 */
#include "tests/host/support/TemporaryHome.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <stdexcept>

namespace corvane::host_test {

TemporaryHome::TemporaryHome() {
    // Must come before the first variable changes: a constructor that throws gets no destructor
    // call to restore them.
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary home folder");
    setVariable("HOME", dir_.path());
    setVariable("XDG_DATA_HOME", dir_.filePath(".local/share"));
    setVariable("XDG_CONFIG_HOME", dir_.filePath(".config"));
    setVariable("XDG_CACHE_HOME", dir_.filePath(".cache"));
    setVariable("XDG_STATE_HOME", dir_.filePath(".local/state"));
    QDir(dir_.path()).mkpath(".local/share");
    QDir(dir_.path()).mkpath(".config");
}

TemporaryHome::~TemporaryHome() {
    for (const auto& [name, value] : previous_) {
        if (value) qputenv(name.c_str(), *value);
        else qunsetenv(name.c_str());
    }
}

void TemporaryHome::setVariable(const char* name, const QString& value) {
    if (!previous_.contains(name)) {
        // Only the first call for a name records a value, so setting it twice still restores the
        // original. Absent means unset, which differs from set but empty.
        previous_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    qputenv(name, value.toUtf8());
}

void TemporaryHome::writeFile(const QString& relative, const QByteArray& contents) const {
    const QString path = dir_.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

QByteArray TemporaryHome::readFile(const QString& relative) const {
    QFile file(dir_.filePath(relative));
    // A file that cannot be opened reads like an empty one.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace corvane::host_test

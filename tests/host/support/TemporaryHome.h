#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <map>
#include <optional>
#include <string>

namespace corvane::host_test {

// A fresh home folder for one test: HOME and the XDG data, config, cache and state folders
// point into a temporary folder until the object is destroyed, when the previous values come
// back and the folder is removed.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    QString path() const { return dir_.path(); }
    // A path inside the home folder.
    QString filePath(const QString& relative) const { return dir_.filePath(relative); }
    // Writes a file inside the home folder, creating its folders.
    void writeFile(const QString& relative, const QByteArray& contents) const;
    QByteArray readFile(const QString& relative) const;

private:
    void setVariable(const char* name, const QString& value);

    QTemporaryDir dir_;
    std::map<std::string, std::optional<QByteArray>> previous_;
};

}  // namespace corvane::host_test

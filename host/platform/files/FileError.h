#pragma once

#include <QtCore/QString>

#include <cerrno>
#include <string>

namespace corvane {

// A failed file-system operation: what was attempted, on which path, and the system's error
// number. Its description is the sentence shown to users and written to logs.
struct FileError {
    enum class Operation { read, write, create, replace, remove, list, createFolder };

    Operation operation = Operation::read;
    QString path;
    // errno of the failing call; EILSEQ when a text file is not valid UTF-8, ELOOP when a
    // symbolic link stands where the host keeps its own files.
    int code = 0;

    // A file already stands where a file was to be created.
    bool alreadyExists() const { return code == EEXIST; }
    bool notFound() const { return code == ENOENT; }

    // "Could not <operation> <path>: <reason>".
    std::string describe() const;

    bool operator==(const FileError&) const = default;
};

}  // namespace corvane

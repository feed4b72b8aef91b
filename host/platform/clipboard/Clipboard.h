#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace corvane {

// The clipboard's contents in every format it offered, in its own order.
struct ClipboardSnapshot {
    std::vector<std::pair<QString, QByteArray>> formats;  // MIME type, data

    bool empty() const { return formats.empty(); }
    bool operator==(const ClipboardSnapshot&) const = default;
};

// The desktop clipboard, used from the main thread only.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Every format the clipboard holds now with its data; formats that yield no data are left
    // out.
    virtual ClipboardSnapshot snapshot() = 0;
    // Replaces the contents with the given formats (all at once). False when the clipboard
    // could not be written.
    virtual bool write(const ClipboardSnapshot& contents) = 0;
    // Counts every change of the contents, ours and other programs'; only differences matter.
    virtual std::uint64_t changeCount() const = 0;

    static constexpr const char* plainTextType = "text/plain";
    static constexpr const char* richTextType = "text/rtf";
};

}  // namespace corvane

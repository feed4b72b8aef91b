#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace corvane {

// The clipboard's contents in every format it offered, in its own order.
struct ClipboardSnapshot {
    std::vector<std::pair<QString, QByteArray>> formats;  // MIME type, data

    bool empty() const { return formats.empty(); }
    bool operator==(const ClipboardSnapshot&) const = default;
};

// The desktop clipboard, used from the main thread only. The same interface serves the
// desktop's selection (X11's PRIMARY), which terminals paste with Shift+Insert.
class Clipboard {
public:
    // Told that another program took data of the contents we wrote, as a paste does.
    using FetchNotice = std::function<void()>;

    virtual ~Clipboard() = default;

    // Every format the clipboard holds now with its data; formats that yield no data are left
    // out.
    virtual ClipboardSnapshot snapshot() = 0;
    // Replaces the contents with the given formats (all at once). False when the clipboard
    // could not be written.
    virtual bool write(const ClipboardSnapshot& contents) = 0;
    // As write(contents); then `fetched` is told, on the main thread and after the data went
    // out, each time another program takes data of these contents, until they are replaced.
    // Our own snapshots do not count. A platform that cannot tell never tells it, so a caller
    // bounds its wait.
    virtual bool write(const ClipboardSnapshot& contents, FetchNotice fetched) = 0;
    // Counts every change of the contents, ours and other programs'; only differences matter.
    virtual std::uint64_t changeCount() const = 0;
    // Whether this program can set the contents while another program has the focus (in a
    // Wayland session only through the compositor's data-control protocol).
    virtual bool writable() const { return true; }

    static constexpr const char* plainTextType = "text/plain";
    static constexpr const char* richTextType = "text/rtf";
};

}  // namespace corvane

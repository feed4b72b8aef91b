#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>

#include <optional>

namespace corvane {

// Where sway shows its focused window, asked over its IPC socket (SWAYSOCK): the window's
// rectangle and the rectangle of the output it is on, both in the layout's logical
// coordinates. Wayland itself tells other programs nowhere a window lies.
class SwayWindowFrames {
public:
    struct Frame {
        QRect window;
        QRect output;

        bool operator==(const Frame&) const = default;
    };

    // `socket`: sway's IPC socket; empty where no sway runs (then nothing is found).
    explicit SwayWindowFrames(QString socket) : socket_(std::move(socket)) {}
    // The socket SWAYSOCK names, in a sway session.
    static SwayWindowFrames fromEnvironment();

    bool available() const { return !socket_.isEmpty(); }
    // The focused window's frame; absent when no window has the focus or sway does not answer.
    std::optional<Frame> focusedWindow() const;
    // The same, read from a get_tree answer.
    static std::optional<Frame> focusedIn(const QByteArray& tree);

private:
    QString socket_;
};

}  // namespace corvane

/*
 * Finds the focused window of a sway session by asking for the whole layout tree over the IPC
 * socket and searching it depth first. focusedWindow() does the blocking exchange and hands the
 * JSON to focusedIn(), which needs no socket itself. A failure on the way, from an empty socket
 * path to an answer that is not JSON, ends in an absent frame.
 */
#include "host/platform/windows/SwayWindowFrames.h"

#include <QtCore/QDataStream>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QLocalSocket>

#include <cstdint>
#include <cstring>

namespace corvane {

namespace {

constexpr char magic[] = "i3-ipc";
constexpr std::size_t magicSize = sizeof magic - 1;
constexpr std::size_t headerSize = magicSize + 2 * sizeof(std::uint32_t);
constexpr std::uint32_t getTree = 4;
// An answer larger than this is no tree of windows.
constexpr std::uint32_t answerLimit = 64 * 1024 * 1024;
constexpr int answerTimeLimitMs = 2000;

// A missing or non-numeric value reads as 0, so a node without a rectangle gives an empty one,
// which focusedIn() refuses.
QRect rectOf(const QJsonObject& node) {
    const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
    return {rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
            rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()};
}

// The focused node below `node`, with the output it is on.
std::optional<SwayWindowFrames::Frame> findFocused(const QJsonObject& node, const QRect& output, int depth) {
    // Bounds the recursion, since the tree's depth is set by another process.
    if (depth > 64) return std::nullopt;
    const QString type = node.value(QStringLiteral("type")).toString();
    // An output hands its own rectangle down to its whole subtree; other nodes pass on the one
    // they were given.
    const QRect here = type == QStringLiteral("output") ? rectOf(node) : output;
    // A focused workspace or output holds no window to show.
    if (node.value(QStringLiteral("focused")).toBool() &&
        (type == QStringLiteral("con") || type == QStringLiteral("floating_con")))
        return SwayWindowFrames::Frame{.window = rectOf(node), .output = here};
    for (const QString& children : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")})
        for (const QJsonValue& child : node.value(children).toArray())
            if (auto found = findFocused(child.toObject(), here, depth + 1)) return found;
    return std::nullopt;
}

}  // namespace

SwayWindowFrames SwayWindowFrames::fromEnvironment() { return SwayWindowFrames(qEnvironmentVariable("SWAYSOCK")); }

std::optional<SwayWindowFrames::Frame> SwayWindowFrames::focusedIn(const QByteArray& tree) {
    const QJsonDocument document = QJsonDocument::fromJson(tree);
    if (!document.isObject()) return std::nullopt;
    // The search starts with an empty output, so a window found outside any output node is refused
    // below.
    auto frame = findFocused(document.object(), {}, 0);
    if (!frame || frame->window.isEmpty() || frame->output.isEmpty()) return std::nullopt;
    return frame;
}

std::optional<SwayWindowFrames::Frame> SwayWindowFrames::focusedWindow() const {
    if (socket_.isEmpty()) return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(socket_);
    if (!socket.waitForConnected(answerTimeLimitMs)) return std::nullopt;
    QByteArray request(magic, magicSize);
    // Payload length, then message type, in the machine's own byte order.
    const std::uint32_t header[2] = {0, getTree};
    request.append(reinterpret_cast<const char*>(header), sizeof header);
    socket.write(request);
    if (!socket.waitForBytesWritten(answerTimeLimitMs)) return std::nullopt;
    QByteArray answer;
    std::uint32_t length = 0;
    while (true) {
        // The answer may come in pieces, so the header is checked again on each pass: a payload of
        // 1000 bytes is complete at 14 + 1000 = 1014 bytes.
        if (answer.size() >= static_cast<qsizetype>(headerSize)) {
            if (std::memcmp(answer.constData(), magic, magicSize) != 0) return std::nullopt;
            std::memcpy(&length, answer.constData() + magicSize, sizeof length);
            if (length > answerLimit) return std::nullopt;
            if (answer.size() >= static_cast<qsizetype>(headerSize + length)) break;
        }
        // The limit holds for each wait, not for the whole answer.
        if (!socket.waitForReadyRead(answerTimeLimitMs)) return std::nullopt;
        answer.append(socket.readAll());
    }
    return focusedIn(answer.mid(static_cast<qsizetype>(headerSize), length));
}

}  // namespace corvane

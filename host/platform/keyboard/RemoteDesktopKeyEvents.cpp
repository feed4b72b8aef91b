/*
 * Sends key events through the desktop's remote desktop portal over D-Bus. start() makes three
 * requests in turn, each needing the one before: create a session, select the keyboard, start the
 * session; only then does isTrusted() turn true. postKey() and typeCharacter() check that flag and
 * send each press and release through notify(), which waits for the reply. A refused step or a
 * failed call ends in failed(), which clears the flag and records the reason that missingRoute()
 * reports, so posting stops until start() succeeds again.
 */
#include "host/platform/keyboard/RemoteDesktopKeyEvents.h"

#include "host/platform/keyboard/VirtualKeymap.h"
#include "host/platform/portal/PortalRequest.h"

#include <QtCore/QLoggingCategory>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <chrono>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcRemoteDesktop, "corvane.RemoteDesktop")

const QString remoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
constexpr std::uint32_t keyboardDevice = 1;
// Kept until the user revokes it, across restarts of the host.
constexpr std::uint32_t persistUntilRevoked = 2;
constexpr std::chrono::seconds portalCallTimeLimit{10};
// Limit for one call, not one combination: Ctrl+Shift with a key takes six calls, two presses and
// two releases for the modifiers and one of each for the key.
constexpr int keyCallTimeLimitMs = 3000;

// The Linux input codes of the modifier keys, in the order they are pressed.
struct PortalModifier {
    std::uint64_t flag;
    int key;
};
constexpr std::array<PortalModifier, 4> portalModifiers = {{
    {ModifierFlag::control, 29},
    {ModifierFlag::option, 56},
    {ModifierFlag::shift, 42},
    {ModifierFlag::command, 125},
}};

std::string refusalOf(const PortalRequest::Response& response, const std::string& step) {
    if (response.code == 1)
        return "The request for keyboard control was refused in the desktop's dialog (" + step + ").";
    return std::string("The desktop portal ended the remote desktop request (") + step + ").";
}

}  // namespace

RemoteDesktopKeyEvents::RemoteDesktopKeyEvents(QDBusConnection bus, QString restoreToken,
                                               std::function<void(const QString&)> saveRestoreToken)
    : bus_(std::move(bus)), restoreToken_(std::move(restoreToken)), saveRestoreToken_(std::move(saveRestoreToken)) {}

std::string RemoteDesktopKeyEvents::missingRoute() const {
    const std::lock_guard lock(whyMutex_);
    return "This Wayland session offers no virtual keyboard to other programs, and keys through the "
           "RemoteDesktop portal of xdg-desktop-portal are not available: " +
           why_;
}

// Takes whyMutex_ itself, so callers must not hold it. The log line comes first because why is
// moved from at the end.
void RemoteDesktopKeyEvents::failed(std::string why) {
    qCWarning(lcRemoteDesktop, "%s", why.c_str());
    started_ = false;
    const std::lock_guard lock(whyMutex_);
    why_ = std::move(why);
}

void RemoteDesktopKeyEvents::portalStopped() {
    // Keeps the reason already recorded, such as a refusal, when no session was running.
    if (!started_) return;
    failed("The desktop portal (xdg-desktop-portal) stopped, and its keyboard session ended.");
}

QCoro::Task<std::expected<void, std::string>> RemoteDesktopKeyEvents::start() {
    // Arguments are built apart: GCC 12 cannot keep an initializer list in a coroutine frame.
    QVariantMap sessionOptions;
    sessionOptions.insert(QString::fromLatin1("session_handle_token"), PortalRequest::newToken());
    const auto created =
        co_await PortalRequest::call(bus_, remoteDesktopInterface, QString::fromLatin1("CreateSession"), QVariantList(),
                                     sessionOptions, portalCallTimeLimit);
    // Without a response there is only the call's own error; with one, the refusal is worded by
    // refusalOf(). The two later steps do the same.
    if (!created || !created->granted()) {
        failed(created ? refusalOf(*created, std::string("creating the session")) : created.error());
        co_return std::unexpected(missingRoute());
    }
    const QVariant handle = created->results.value(QString::fromLatin1("session_handle"));
    // The handle is accepted as an object path or as a plain string; an empty path falls through
    // to the string.
    session_ = handle.canConvert<QDBusObjectPath>() && !handle.value<QDBusObjectPath>().path().isEmpty()
                   ? handle.value<QDBusObjectPath>().path()
                   : handle.toString();
    QVariantList onSession;
    onSession.append(QVariant::fromValue(QDBusObjectPath(session_)));

    QVariantMap devices;
    devices.insert(QString::fromLatin1("types"), keyboardDevice);
    devices.insert(QString::fromLatin1("persist_mode"), persistUntilRevoked);
    if (!restoreToken_.isEmpty()) devices.insert(QString::fromLatin1("restore_token"), restoreToken_);
    const auto selected = co_await PortalRequest::call(
        bus_, remoteDesktopInterface, QString::fromLatin1("SelectDevices"), onSession, devices, portalCallTimeLimit);
    if (!selected || !selected->granted()) {
        failed(selected ? refusalOf(*selected, std::string("choosing the keyboard")) : selected.error());
        co_return std::unexpected(missingRoute());
    }

    QVariantList startArguments = onSession;
    startArguments.append(QString());  // no parent window
    // This step gets 120 seconds instead of 10, since it is the one that waits for the user's
    // answer.
    const auto startedSession = co_await PortalRequest::call(bus_, remoteDesktopInterface, QString::fromLatin1("Start"),
                                                             startArguments, QVariantMap(), approvalTimeLimit);
    if (!startedSession || !startedSession->granted()) {
        failed(startedSession ? refusalOf(*startedSession, std::string("starting the session"))
                              : startedSession.error());
        co_return std::unexpected(missingRoute());
    }
    // A missing entry reads as 0 and counts as no keyboard. The value is a bit mask: 3 contains
    // the keyboard's bit, 2 does not.
    const std::uint32_t granted = startedSession->results.value(QString::fromLatin1("devices")).toUInt();
    if (!(granted & keyboardDevice)) {
        failed(std::string("The desktop granted the remote desktop session without the keyboard."));
        co_return std::unexpected(missingRoute());
    }
    const QString token = startedSession->results.value(QString::fromLatin1("restore_token")).toString();
    // An empty token leaves the old one in place, and an unchanged one is not saved again.
    if (!token.isEmpty() && token != restoreToken_) {
        restoreToken_ = token;
        if (saveRestoreToken_) saveRestoreToken_(token);
    }
    // Set last: a posting thread that sees true also sees the session_ written above.
    started_ = true;
    qCInfo(lcRemoteDesktop, "Keys go through the RemoteDesktop portal");
    co_return std::expected<void, std::string>{};
}

bool RemoteDesktopKeyEvents::notify(const char* method, int value, bool pressed) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::service),
                                                          QString::fromLatin1(PortalRequest::objectPath),
                                                          remoteDesktopInterface, QString::fromLatin1(method));
    message.setArguments({QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap(), value,
                          static_cast<std::uint32_t>(pressed ? 1 : 0)});
    // An error reply and a timeout both come back as something other than ReplyMessage and end the
    // session for this object.
    const QDBusMessage reply = bus_.call(message, QDBus::Block, keyCallTimeLimitMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    // A session the user or the desktop closed refuses every key from now on.
    failed("The remote desktop session ended: " + reply.errorMessage().toStdString());
    return false;
}

bool RemoteDesktopKeyEvents::postKey(KeyCombination combination) {
    const auto place = VirtualKeymap::keyForKeyCode(combination.keyCode);
    if (!place || !isTrusted()) return false;
    std::vector<int> held;
    bool sent = true;
    for (const PortalModifier& modifier : portalModifiers) {
        if (!(combination.flags & modifier.flag)) continue;
        // A modifier whose press failed is not added to held, so only those pressed are released
        // below.
        if (!(sent = notify("NotifyKeyboardKeycode", modifier.key, true))) break;
        held.push_back(modifier.key);
    }
    const int key = static_cast<int>(place->key);
    sent = sent && notify("NotifyKeyboardKeycode", key, true) && notify("NotifyKeyboardKeycode", key, false);
    // Modifiers held are let go whatever happened.
    for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier)
        sent = notify("NotifyKeyboardKeycode", *modifier, false) && sent;
    // The loop above calls notify() before it looks at sent, so an earlier failure skips no
    // release, yet still makes the result false.
    return sent;
}

bool RemoteDesktopKeyEvents::typeCharacter(const QString& character) {
    if (!isTrusted()) return false;
    // Sent as it is, the pair would press Return twice.
    const QString text = character == QStringLiteral("\r\n") ? QStringLiteral("\n") : character;
    // One character can be several code points: "e" followed by U+0301 is sent as two symbols. If
    // a later one fails, the earlier ones stay typed.
    for (const char32_t codePoint : text.toUcs4()) {
        const xkb_keysym_t keysym =
            codePoint == U'\n' || codePoint == U'\r' ? XKB_KEY_Return : xkb_utf32_to_keysym(codePoint);
        if (keysym == XKB_KEY_NoSymbol) return false;
        const int symbol = static_cast<int>(keysym);
        if (!notify("NotifyKeyboardKeysym", symbol, true) || !notify("NotifyKeyboardKeysym", symbol, false))
            return false;
    }
    return true;
}

}  // namespace corvane

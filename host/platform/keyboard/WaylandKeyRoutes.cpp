#include "host/platform/keyboard/WaylandKeyRoutes.h"

#include "host/platform/keyboard/RemoteDesktopKeyEvents.h"
#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"

namespace corvane {

KeyEvents& WaylandKeyRoutes::current() const {
    if (!keyboard_.isTrusted() && portal_.isTrusted()) return portal_;
    return keyboard_;
}

bool WaylandKeyRoutes::isTrusted() const { return keyboard_.isTrusted() || portal_.isTrusted(); }

std::string WaylandKeyRoutes::route() const { return current().route(); }

std::string WaylandKeyRoutes::lastFailure() const { return (last_ ? *last_ : current()).lastFailure(); }

std::string WaylandKeyRoutes::failureDetail() const { return (last_ ? *last_ : current()).failureDetail(); }

// Both routes follow the text: the portal takes over only where the keyboard typed nothing.
void WaylandKeyRoutes::beginText(const QStringList& characters) {
    keyboard_.beginText(characters);
    portal_.beginText(characters);
}

void WaylandKeyRoutes::endText() {
    keyboard_.endText();
    portal_.endText();
}

// A compositor that is not running offers neither route; that is what the user needs to hear.
std::string WaylandKeyRoutes::missingRoute() const {
    return keyboard_.compositorRunning() ? portal_.missingRoute() : keyboard_.missingRoute();
}

// The virtual keyboard connects again at each post, so a compositor that starts offering it
// is used from the next post on.
bool WaylandKeyRoutes::postKey(KeyCombination combination) {
    if (used(keyboard_).postKey(combination)) return true;
    return !keyboard_.isTrusted() && portal_.isTrusted() && used(portal_).postKey(combination);
}

bool WaylandKeyRoutes::typeCharacter(const QString& character) {
    if (used(keyboard_).typeCharacter(character)) return true;
    return !keyboard_.isTrusted() && portal_.isTrusted() && used(portal_).typeCharacter(character);
}

qsizetype WaylandKeyRoutes::typeCharacters(const QStringList& characters) {
    const qsizetype typed = used(keyboard_).typeCharacters(characters);
    if (typed > 0 || keyboard_.isTrusted() || !portal_.isTrusted()) return typed;
    return used(portal_).typeCharacters(characters);
}

bool WaylandKeyRoutes::typesWithoutBlocking(const QStringList& characters) {
    return keyboard_.typesWithoutBlocking(characters);
}

QCoro::Task<qsizetype> WaylandKeyRoutes::typeCharactersWithoutBlocking(QStringList characters) {
    return used(keyboard_).typeCharactersWithoutBlocking(std::move(characters));
}

bool WaylandKeyRoutes::postsKeyWithoutBlocking(KeyCombination combination) {
    return keyboard_.postsKeyWithoutBlocking(combination);
}

QCoro::Task<bool> WaylandKeyRoutes::postKeyWithoutBlocking(KeyCombination combination) {
    return used(keyboard_).postKeyWithoutBlocking(combination);
}

}  // namespace corvane

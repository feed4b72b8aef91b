/*
 * Builds the services behind the button actions and wires them to each other, passing on the
 * collaborators it is given. One keyboard lane is shared by pasting, typing and copying the
 * selection, so their key events take turns. Many members receive references to others, so the
 * order in which the class declares them, which is the order of construction, matters.
 */
#include "host/app/ActionServices.h"

namespace corvane {

namespace {

// Copying the selection presses Ctrl+C in its turn with the presses' other key events.
QCoro::Task<bool> pressInTurn(KeyboardLane& keyboard, KeyCombination combination) {
    // The turn stays in scope until the key has been posted.
    const KeyboardLane::Turn turn = co_await keyboard.waitForTurn();
    co_return co_await keyboard.postKey(turn, combination);
}

}  // namespace

ActionServices::ActionServices(Collaborators c)
    : firefox_(c.windows),
      chromium_(c.http, c.clock, c.devTools),
      browserTabs_(firefox_, chromium_, c.http, c.clock, std::move(c.favicons)),
      vscode_(c.windows, c.clock),
      spaces_(c.windows, c.screens, c.clock),
      keyboard_(c.press.keys),
      clipboardInjector_(c.press.clipboard, c.press.selection, c.windows, keyboard_, c.clock),
      textInjector_(keyboard_, clipboardInjector_),
      applications_(c.press.launcher, c.opener),
      liveItems_(browserTabs_, vscode_, spaces_, applications_),
      tabSwitch_(browserTabs_, c.press.notifications),
      shortcuts_(c.press.shortcuts),
      systemActions_(c.press.systemActions),
      dictation_(textInjector_),
      restApiService_(c.http, c.clock),
      restApi_(restApiService_, c.secrets),
      screenCapture_(c.windows, c.press.windowGrabber),
      selectionCapture_(
          c.windows, c.press.primarySelection, c.press.clipboard,
          [this](KeyCombination combination) { return pressInTurn(keyboard_, combination); }, c.clock),
      aiService_(screenCapture_, selectionCapture_, c.secrets, c.http, c.clock, c.press.audio, c.press.speech,
                 c.press.aiHosts),
      ai_(aiService_, textInjector_, c.config),
      textInjection_(c.config, c.clock, c.press.notifications,
                     {textInjector_, liveItems_, applications_, tabSwitch_, shortcuts_, systemActions_, dictation_}) {
    // Both are handed over as pointers to members of this object.
    textInjection_.setRestApiActions(&restApi_);
    textInjection_.setAIActions(&ai_);
}

}  // namespace corvane

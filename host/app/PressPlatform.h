#pragma once

#include "host/external/AIService.h"

namespace corvane {

class ApplicationLauncher;
class AudioPlayer;
class Clipboard;
class KeyEvents;
class Notifications;
class PrimarySelection;
class ShortcutRunner;
class SpeechSynthesizer;
class SystemActions;
class WindowGrabber;

// The platform objects a button press runs on besides the host's windows and network: the
// real ones in the program, simulated ones in tests.
struct PressPlatform {
    KeyEvents& keys;
    Clipboard& clipboard;
    // The desktop's selection, through which the xterm family of terminals is pasted into.
    Clipboard& selection;
    // What AI buttons capture: the selected text and the front window's pixels.
    PrimarySelection& primarySelection;
    WindowGrabber& windowGrabber;
    ApplicationLauncher& launcher;
    Notifications& notifications;
    ShortcutRunner& shortcuts;
    SystemActions& systemActions;
    // How AI buttons speak their answers.
    AudioPlayer& audio;
    SpeechSynthesizer& speech;
    // Where the language models' web services are; only tests point them elsewhere.
    AIService::ServiceHosts aiHosts = AIService::ServiceHosts::standard();
};

}  // namespace corvane

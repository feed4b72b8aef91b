#pragma once

#include "host/actions/AIAction.h"
#include "host/actions/ApplicationActions.h"
#include "host/actions/BrowserTabService.h"
#include "host/actions/ClipboardInjector.h"
#include "host/actions/DictationAction.h"
#include "host/actions/KeyboardLane.h"
#include "host/actions/LiveItemActions.h"
#include "host/actions/RestApiAction.h"
#include "host/actions/ShortcutAction.h"
#include "host/actions/SpacesService.h"
#include "host/actions/SystemActionExecutor.h"
#include "host/actions/TabSwitchAction.h"
#include "host/actions/TextInjectionService.h"
#include "host/actions/TextInjector.h"
#include "host/actions/VSCodeService.h"
#include "host/app/PressPlatform.h"
#include "host/external/AIService.h"
#include "host/external/RestApiService.h"
#include "host/external/ScreenCaptureService.h"
#include "host/external/SelectionCaptureService.h"
#include "host/platform/browser/DevToolsBrowserAutomation.h"
#include "host/platform/browser/FirefoxBrowserAutomation.h"

namespace corvane {

class DesktopOpener;
class HostConfigReading;
class HttpClient;
class ScreenSource;
class SecretResolver;
class WindowLayer;

// The action service with everything a press runs on. It has browser-tab, VS Code and Spaces
// services of its own, apart from the ones that feed the live sections, and runs "restApi"
// buttons through the REST service and "ai" buttons through the AI service, which captures
// the screen and the selection and speaks answers.
class ActionServices {
public:
    struct Collaborators {
        // The served deck the presses look their buttons up in.
        const HostConfigReading& config;
        Clock& clock;
        HttpClient& http;
        const SecretResolver& secrets;
        WindowLayer& windows;
        ScreenSource& screens;
        DesktopOpener& opener;
        DevToolsSettings devTools;
        FaviconSettings favicons;
        PressPlatform press;
    };

    explicit ActionServices(Collaborators collaborators);
    ActionServices(const ActionServices&) = delete;
    ActionServices& operator=(const ActionServices&) = delete;

    TextInjectionService& textInjection() { return textInjection_; }

private:
    FirefoxBrowserAutomation firefox_;
    DevToolsBrowserAutomation chromium_;
    BrowserTabService browserTabs_;
    VSCodeService vscode_;
    SpacesService spaces_;
    KeyboardLane keyboard_;
    ClipboardInjector clipboardInjector_;
    TextInjector textInjector_;
    ApplicationActions applications_;
    LiveItemActions liveItems_;
    TabSwitchAction tabSwitch_;
    ShortcutAction shortcuts_;
    SystemActionExecutor systemActions_;
    DictationAction dictation_;
    RestApiService restApiService_;
    RestApiAction restApi_;
    ScreenCaptureService screenCapture_;
    SelectionCaptureService selectionCapture_;
    AIService aiService_;
    AIAction ai_;
    TextInjectionService textInjection_;
};

}  // namespace corvane

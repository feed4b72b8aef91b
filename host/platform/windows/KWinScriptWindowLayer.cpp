/*
 * Follows and drives KWin's windows by running scripts inside KWin and letting them call back over
 * D-Bus. A reporter script sends the whole state as JSON on each change; Report() checks the
 * sender, and apply() turns the state into windows, details and desktops and notifies about what
 * differs. Queries answer from that stored state, without asking KWin. Each action on a window
 * loads a small script of its own, which Done() unloads and deletes afterwards. When KWin's bus
 * name changes hands, the state is dropped and the reporter is loaded again.
 */
#include "host/platform/windows/KWinScriptWindowLayer.h"

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorotimer.h>

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusServiceWatcher>
#include <algorithm>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcKWinWindows, "corvane.KWinWindows")

constexpr const char* scriptingPath = "/Scripting";
constexpr const char* scriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* kwinPath = "/KWin";
constexpr const char* kwinInterface = "org.kde.KWin";
// Fixed, so a reporter left behind in KWin is unloaded under the same name before a new one is
// loaded.
constexpr const char* reporterName = "corvane-windows";
// With a second between attempts, a starting KWin gets about half a minute; after that only a new
// owner of its name starts another round.
constexpr int loadAttempts = 30;

// What both scripts share: the host to call back, and the window list of KWin 5
// (clientList, activeClient) or 6 (windowList, activeWindow).
constexpr const char* kwinScriptPrelude = R"(
const host = %1;
const kwin6 = typeof workspace.windowList === "function";
function listed() {
    const list = workspace.stackingOrder || (kwin6 ? workspace.windowList() : workspace.clientList());
    const windows = [];
    for (let i = 0; i < list.length; ++i)
        if (list[i] && list[i].managed && !list[i].deleted) windows.push(list[i]);
    return windows;
}
function tell(method, argument) { callDBus(host[0], host[1], host[2], method, argument); }
)";

// Reports the windows, bottom to top, the focused one and the desktops on every change.
constexpr const char* kwinReporterScript = R"(
function typeOf(w) {
    if (w.normalWindow) return "normal";
    if (w.dialog) return "dialog";
    if (w.utility) return "utility";
    if (w.toolbar) return "toolbar";
    if (w.menu || w.dropdownMenu || w.popupMenu) return "menu";
    if (w.splash) return "splash";
    if (w.dock) return "dock";
    if (w.desktopWindow) return "desktop";
    return "other";
}
function desktopOf(w) {
    if (w.onAllDesktops) return -1;
    if (typeof w.desktop === "number") return w.desktop - 1;
    const on = w.desktops;
    return on && on.length ? workspace.desktops.indexOf(on[0]) : -2;
}
function desktopState() {
    if (typeof workspace.desktops === "number") {
        const names = [];
        for (let i = 1; i <= workspace.desktops; ++i) names.push(workspace.desktopName(i));
        return {count: workspace.desktops, current: workspace.currentDesktop - 1, names: names};
    }
    const list = workspace.desktops;
    const names = [];
    for (let i = 0; i < list.length; ++i) names.push(list[i].name);
    return {count: list.length, current: list.indexOf(workspace.currentDesktop), names: names};
}
function describe(w) {
    const frame = w.frameGeometry;
    return {id: String(w.internalId), title: w.caption || "", appId: w.desktopFileName || "",
            instance: w.resourceName || "", className: w.resourceClass || "", pid: w.pid || 0,
            x: frame.x, y: frame.y, width: frame.width, height: frame.height, type: typeOf(w),
            minimized: !!w.minimized, fullScreen: !!w.fullScreen, skipTaskbar: !!w.skipTaskbar,
            modal: !!w.modal, desktop: desktopOf(w)};
}
function report() {
    const active = kwin6 ? workspace.activeWindow : workspace.activeClient;
    tell("Report", JSON.stringify({windows: listed().map(describe), active: active ? String(active.internalId) : "",
                                   desktops: desktopState()}));
}
function watch(w) {
    if (!w) return;
    for (const change of ["captionChanged", "minimizedChanged", "desktopChanged", "desktopsChanged",
                          "fullScreenChanged", "skipTaskbarChanged"])
        if (w[change]) w[change].connect(report);
}
function follow(signal, handler) { if (signal) signal.connect(handler); }
listed().forEach(watch);
for (const added of [workspace.clientAdded, workspace.windowAdded])
    follow(added, function (w) { watch(w); report(); });
for (const change of [workspace.clientRemoved, workspace.windowRemoved, workspace.clientActivated,
                      workspace.windowActivated, workspace.currentDesktopChanged, workspace.numberDesktopsChanged,
                      workspace.desktopsChanged, workspace.stackingOrderChanged])
    follow(change, report);
report();
)";

// Does something to one window, then says it is done.
constexpr const char* kwinRequestScript = R"(
const target = %2;
for (const w of listed()) {
    if (String(w.internalId) !== target) continue;
    %3
}
tell("Done", %4);
)";

// A text as a JavaScript literal.
QString scriptLiteral(const QJsonValue& value) {
    // JSON does the quoting, so quotes and backslashes in the value cannot end the literal early.
    // A document has to be an array or object, hence the wrapping: the text abc becomes ["abc"],
    // and dropping the first and last character leaves "abc".
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

QDBusMessage scriptingCall(const char* method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(KWinScriptWindowLayer::service), QString::fromLatin1(scriptingPath),
        QString::fromLatin1(scriptingInterface), QString::fromLatin1(method));
    call.setArguments(arguments);
    return call;
}

WindowType windowTypeNamed(const QString& name) {
    static const std::map<QString, WindowType> types = {
        {QStringLiteral("normal"), WindowType::normal},   {QStringLiteral("dialog"), WindowType::dialog},
        {QStringLiteral("utility"), WindowType::utility}, {QStringLiteral("toolbar"), WindowType::toolbar},
        {QStringLiteral("menu"), WindowType::menu},       {QStringLiteral("splash"), WindowType::splash},
        {QStringLiteral("dock"), WindowType::dock},       {QStringLiteral("desktop"), WindowType::desktop}};
    const auto found = types.find(name);
    // The names are those the reporter's typeOf() gives; "other" and unknown names end up here.
    return found == types.end() ? WindowType::other : found->second;
}

}  // namespace

// Sets up the way back before the reporter is loaded: the object has to be on the bus when the
// script sends its first report.
KWinScriptWindowLayer::KWinScriptWindowLayer(QDBusConnection bus) : bus_(std::move(bus)) {
    // Without a bus nothing is ever reported, so the lists stay empty and the actions return
    // false.
    if (!bus_.isConnected()) return;
    bus_.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
    bus_.connect(QString::fromLatin1(service), QString::fromLatin1(kwinPath), QString::fromLatin1(kwinInterface),
                 QStringLiteral("showingDesktopChanged"), this, SLOT(showingDesktopChanged(bool)));
    watcher_ =
        new QDBusServiceWatcher(QString::fromLatin1(service), bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    // Comes when KWin appears, leaves or is replaced; the new owner is empty when it has left. The
    // old state goes in every case, as its windows were those of the previous owner.
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                forget();
                if (!owner.isEmpty()) loadReporter();
            });
    // The watcher tells only of changes, so a KWin that is already running is looked up here. The
    // coroutine goes on by itself after the constructor returns.
    loadReporter();
}

KWinScriptWindowLayer::~KWinScriptWindowLayer() {
    // KWin would otherwise keep the reporter running and calling an object that is gone. An empty
    // owner means that there is no KWin to ask.
    if (!kwinOwner_.isEmpty()) {
        bus_.send(scriptingCall("unloadScript", {QString::fromLatin1(reporterName)}));
    }
    bus_.unregisterObject(QString::fromLatin1(objectPath));
}

QString KWinScriptWindowLayer::prelude() const {
    // The script calls back to this connection's unique bus name, the object path and the
    // interface, which it reads as host[0], host[1] and host[2].
    const QJsonArray host{bus_.baseService(), QString::fromLatin1(objectPath),
                          QString::fromLatin1("org.corvane.KWinWindows")};
    return QString::fromLatin1(kwinScriptPrelude).arg(scriptLiteral(host));
}

// Loads the script that reports the windows; its first report makes the layer available.
QCoro::Task<> KWinScriptWindowLayer::loadReporter() {
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << QString::fromLatin1(service);
    // The layer may be deleted while a call is awaited, so this is tested after each wait before a
    // member is touched.
    const QPointer<KWinScriptWindowLayer> alive(this);
    const QDBusMessage owner = co_await bus_.asyncCall(ask);
    // An error is the usual answer when KWin is not running; the watcher starts this again once it
    // is.
    if (!alive || owner.type() != QDBusMessage::ReplyMessage) co_return;
    const QString kwin = owner.arguments().value(0).toString();
    // Stored before the script runs, because Report() accepts messages from this owner alone and
    // would drop the first report otherwise. It is the unique name, such as ":1.42", which is also
    // what incoming messages carry as their sender.
    kwinOwner_ = kwin;
    // KWin takes its name on the bus before its scripting is ready: a starting KWin is asked
    // again, a second apart, while it keeps the name.
    for (int attempt = 0; attempt < loadAttempts; ++attempt) {
        if (co_await runScript(prelude() + QString::fromLatin1(kwinReporterScript), QString::fromLatin1(reporterName)))
            co_return;
        co_await QCoro::sleepFor(std::chrono::seconds{1});
        // A different owner means that the watcher has dropped the state and started a load of its
        // own, so this one gives way.
        if (!alive || kwinOwner_ != kwin) co_return;
    }
}

// Hands KWin a script under a name of its own: any script of that name goes first.
QCoro::Task<bool> KWinScriptWindowLayer::runScript(QString source, QString name) {
    const QString path = scripts_.filePath(name + QStringLiteral(".js"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(source.toUtf8()) < 0) {
        qCWarning(lcKWinWindows, "The KWin script could not be written to %s", qUtf8Printable(path));
        co_return false;
    }
    // Closing writes out what is buffered; KWin opens the file by its path and must find it
    // complete.
    file.close();
    // The calls are built apart: GCC 12 cannot keep an initializer list in a coroutine frame.
    QVariantList named;
    named << name;
    QVariantList toLoad;
    toLoad << path << name;
    const QPointer<KWinScriptWindowLayer> alive(this);
    // The reply does not matter: there is usually no such script. One still loaded would make KWin
    // refuse the name below.
    co_await bus_.asyncCall(scriptingCall("unloadScript", named));
    if (!alive) co_return false;
    const QDBusMessage loaded = co_await bus_.asyncCall(scriptingCall("loadScript", toLoad));
    if (!alive) co_return false;
    const int id = loaded.arguments().value(0).toInt();
    // Both tests are needed: a negative number is KWin's refusal, while an error reply carries a
    // text that reads as 0 and would pass for a script number.
    if (loaded.type() != QDBusMessage::ReplyMessage || id < 0) {
        qCDebug(lcKWinWindows, "KWin did not load the script %s: %s", qUtf8Printable(name),
                qUtf8Printable(loaded.errorMessage()));
        co_return false;
    }
    // KWin 5 names a loaded script by its number alone, KWin 6 under /Scripting.
    QStringList scriptPaths;
    // For number 3 the paths are /Scripting/Script3 and then /3. The wrong one answers with an
    // error, and the loop goes on to the other.
    scriptPaths << QStringLiteral("/Scripting/Script%1").arg(id) << QStringLiteral("/%1").arg(id);
    for (const QString& scriptPath : scriptPaths) {
        const QDBusMessage ran = co_await bus_.asyncCall(QDBusMessage::createMethodCall(
            QString::fromLatin1(service), scriptPath, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run")));
        if (!alive) co_return false;
        if (ran.type() == QDBusMessage::ReplyMessage) co_return true;
    }
    qCDebug(lcKWinWindows, "KWin did not run the script %s", qUtf8Printable(name));
    co_return false;
}

// Looks up KWin's own id for the window and starts a script that performs the action on it.
// Returns true once the script is on its way; whether the window was still there or the action
// worked is not known here, and its effect shows in a later report.
bool KWinScriptWindowLayer::request(std::uint32_t windowId, const QString& action) {
    const auto found = std::ranges::find_if(ids_, [windowId](const auto& entry) { return entry.second == windowId; });
    if (!reported_ || found == ids_.end()) return false;
    // A number for each request, so that two actions shortly after one another do not unload each
    // other's script or overwrite its file.
    const QString name = QStringLiteral("corvane-request-%1").arg(++requests_);
    // The three values are filled in at once, in the order of the markers %2, %3 and %4, so a
    // percent sign inside one is not taken for a marker. The name is passed in for the script to
    // send back to Done().
    runScript(prelude() +
                  QString::fromLatin1(kwinRequestScript).arg(scriptLiteral(found->first), action, scriptLiteral(name)),
              name);
    return true;
}

void KWinScriptWindowLayer::Report(const QString& state) {
    // Only KWin's own reports count.
    if (!calledFromDBus() || message().service() != kwinOwner_ || kwinOwner_.isEmpty()) return;
    // Text that is not a JSON object is ignored and the last state stays.
    const QJsonDocument document = QJsonDocument::fromJson(state.toUtf8());
    if (document.isObject()) apply(document.object());
}

// Called by a request script at its end, whether or not it found its window. The prefix test keeps
// the reporter from being unloaded this way.
void KWinScriptWindowLayer::Done(const QString& name) {
    if (!calledFromDBus() || message().service() != kwinOwner_ || !name.startsWith(QStringLiteral("corvane-request-")))
        return;
    bus_.send(scriptingCall("unloadScript", {name}));
    // The same path that runScript() wrote to.
    QFile::remove(scripts_.filePath(name + QStringLiteral(".js")));
}

// KWin's signal is what sets this, so setShowingDesktop() leaves the value alone until KWin
// confirms the change.
void KWinScriptWindowLayer::showingDesktopChanged(bool showing) { showingDesktop_ = showing; }

// Gives KWin's textual id a number that stays the same from report to report. The counter moves
// only for a new window and is not reset by forget(), so numbers handed out earlier do not come to
// mean another window.
std::uint32_t KWinScriptWindowLayer::idOf(const QString& internalId) {
    const auto [entry, added] = ids_.try_emplace(internalId, nextId_);
    if (added) ++nextId_;
    return entry->second;
}

// Builds the new state beside the old one, compares the two, stores the new one and only then
// notifies. A report is always complete, so a window missing from it is closed.
void KWinScriptWindowLayer::apply(const QJsonObject& state) {
    // The first report after a start or a forget() notifies of all four changes, even where the
    // values equal the empty ones.
    const bool first = !reported_;
    reported_ = true;
    std::vector<DesktopWindow> windows;
    std::map<std::uint32_t, WindowDetails> details;
    // Collects only the windows in this report; it replaces ids_ at the end, which drops the
    // numbers of closed windows.
    std::map<QString, std::uint32_t> ids;
    const QJsonObject desktopState = state.value(QStringLiteral("desktops")).toObject();
    DesktopList desktops{
        .count = static_cast<std::uint32_t>(std::max(0, desktopState.value(QStringLiteral("count")).toInt())),
        .current = std::nullopt,
        .names = {}};
    // A missing value and an index not found in the script both come out as -1, and the current
    // desktop then stays absent.
    const int current = desktopState.value(QStringLiteral("current")).toInt(-1);
    if (current >= 0) desktops.current = static_cast<std::uint32_t>(current);
    for (const QJsonValue& name : desktopState.value(QStringLiteral("names")).toArray())
        desktops.names.push_back(name.toString().toStdString());

    for (const QJsonValue& value : state.value(QStringLiteral("windows")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString internalId = item.value(QStringLiteral("id")).toString();
        // Without an id the window could not be found again for an action.
        if (internalId.isEmpty()) continue;
        const std::uint32_t id = idOf(internalId);
        ids.emplace(internalId, id);
        // The script's desktop values: 0 and up is an index, -1 means on all desktops and -2
        // unknown, which is also the default and becomes an absent desktop.
        const int desktop = item.value(QStringLiteral("desktop")).toInt(-2);
        const bool minimized = item.value(QStringLiteral("minimized")).toBool();
        DesktopWindow window{.id = id,
                             .appId = item.value(QStringLiteral("appId")).toString().toStdString(),
                             .classInstance = item.value(QStringLiteral("instance")).toString().toStdString(),
                             .className = item.value(QStringLiteral("className")).toString().toStdString(),
                             .title = item.value(QStringLiteral("title")).toString().toStdString(),
                             .frame = {.x = item.value(QStringLiteral("x")).toInt(),
                                       .y = item.value(QStringLiteral("y")).toInt(),
                                       .width = item.value(QStringLiteral("width")).toInt(),
                                       .height = item.value(QStringLiteral("height")).toInt()},
                             .type = windowTypeNamed(item.value(QStringLiteral("type")).toString()),
                             .state = {.hidden = minimized,
                                       .maximized = false,
                                       .fullscreen = item.value(QStringLiteral("fullScreen")).toBool(),
                                       .skipTaskbar = item.value(QStringLiteral("skipTaskbar")).toBool(),
                                       .modal = item.value(QStringLiteral("modal")).toBool()},
                             .desktop = desktop == -1 ? std::optional<std::uint32_t>(DesktopWindow::allDesktops)
                                        : desktop >= 0
                                            ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(desktop))
                                            : std::nullopt};
        // With four desktops and the first one current, a window on index 2 is not on screen, one
        // with -1 is. With a single desktop every window counts as being on it, even when its
        // desktop is unknown.
        const bool onCurrentDesktop = desktop == -1 || desktop == current || desktops.count <= 1;
        const qint64 pid = item.value(QStringLiteral("pid")).toInteger();
        // The script sends 0 when there is no process id, so only positive values are passed on.
        details[id] = WindowDetails{.processId = pid > 0 ? std::optional<std::int64_t>(pid) : std::nullopt,
                                    .width = static_cast<std::uint32_t>(std::max(0, window.frame.width)),
                                    .height = static_cast<std::uint32_t>(std::max(0, window.frame.height)),
                                    .mapped = !minimized && onCurrentDesktop,
                                    .normalType = window.type == WindowType::normal,
                                    .hidden = minimized};
        windows.push_back(std::move(window));
    }
    // Searched in this report's ids and not in ids_, which may still hold closed windows. No
    // match, as with the empty text for no focus, means that no window is active.
    const auto activeEntry = ids.find(state.value(QStringLiteral("active")).toString());
    const std::optional<std::uint32_t> active =
        activeEntry == ids.end() ? std::nullopt : std::optional<std::uint32_t>(activeEntry->second);

    // The vectors are compared in order, so a change of stacking alone counts as a change of the
    // list.
    const bool listChanged = first || windows != windows_;
    const bool activeChanged = first || active != active_;
    const bool currentChanged = first || desktops.current != desktops_.current;
    const bool desktopsChanged = first || desktops.count != desktops_.count || desktops.names != desktops_.names;
    // Everything is stored before the first notice goes out, so an observer that asks the layer
    // back gets one consistent state.
    windows_ = std::move(windows);
    details_ = std::move(details);
    ids_ = std::move(ids);
    active_ = active;
    desktops_ = std::move(desktops);
    if (listChanged) observers_.notify(WindowLayerChange::windowList);
    if (activeChanged) observers_.notify(WindowLayerChange::activeWindow);
    if (currentChanged) observers_.notify(WindowLayerChange::currentDesktop);
    if (desktopsChanged) observers_.notify(WindowLayerChange::desktopList);
}

// Drops all that came from the KWin that has left. With reported_ false, actions are refused until
// a new reporter has sent its first report.
void KWinScriptWindowLayer::forget() {
    const bool had = reported_;
    reported_ = false;
    kwinOwner_.clear();
    windows_.clear();
    details_.clear();
    ids_.clear();
    active_.reset();
    desktops_ = {};
    // If nothing had been reported, observers have seen no windows and there is nothing to take
    // back.
    if (!had) return;
    observers_.notify(WindowLayerChange::windowList);
    observers_.notify(WindowLayerChange::activeWindow);
    observers_.notify(WindowLayerChange::desktopList);
}

std::optional<DesktopWindow> KWinScriptWindowLayer::activeWindow() {
    // Empty also before the first report and after forget(), since only a report sets it.
    if (!active_) return std::nullopt;
    const auto found = std::ranges::find(windows_, *active_, &DesktopWindow::id);
    if (found == windows_.end()) return std::nullopt;
    return *found;
}

std::optional<WindowDetails> KWinScriptWindowLayer::details(std::uint32_t windowId) {
    const auto found = details_.find(windowId);
    if (found == details_.end()) return std::nullopt;
    return found->second;
}

bool KWinScriptWindowLayer::activate(std::uint32_t windowId) {
    // Restored before it is focused. KWin 6 and 5 name the property differently, and `kwin6` comes
    // from the shared prelude.
    return request(windowId, QStringLiteral("w.minimized = false; if (kwin6) workspace.activeWindow = w; "
                                            "else workspace.activeClient = w;"));
}

bool KWinScriptWindowLayer::close(std::uint32_t windowId) {
    return request(windowId, QStringLiteral("w.closeWindow();"));
}

bool KWinScriptWindowLayer::minimize(std::uint32_t windowId) {
    return request(windowId, QStringLiteral("w.minimized = true;"));
}

bool KWinScriptWindowLayer::toggleMaximized(std::uint32_t windowId) {
    // slotWindowMaximize works on the active window, so the target is made active first; toggling
    // the maximized state therefore also moves the focus to it.
    return request(windowId, QStringLiteral("if (kwin6) workspace.activeWindow = w; else workspace.activeClient = w; "
                                            "workspace.slotWindowMaximize();"));
}

bool KWinScriptWindowLayer::setShowingDesktop(bool showing) {
    // Before the first report there is no KWin known to answer.
    if (!reported_) return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(kwinPath),
                                       QString::fromLatin1(kwinInterface), QStringLiteral("showDesktop"));
    call << showing;
    // True means that the message was sent; KWin's answer is not awaited.
    return bus_.send(call);
}

bool KWinScriptWindowLayer::switchToDesktop(std::uint32_t index) {
    // The bound is the count of the last report, so with an empty state every index is refused.
    if (!reported_ || index >= desktops_.count) return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(kwinPath),
                                       QString::fromLatin1(kwinInterface), QStringLiteral("setCurrentDesktop"));
    // Desktops count from 0 here and from 1 in KWin: index 0 is sent as 1.
    call << static_cast<int>(index + 1);
    return bus_.send(call);
}

std::unique_ptr<Observation> KWinScriptWindowLayer::observe(std::function<void(WindowLayerChange)> observer) {
    return observers_.observe(std::move(observer));
}

}  // namespace corvane

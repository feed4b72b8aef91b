#pragma once

#include "host/app/HostSettings.h"
#include "host/app/PhoneLink.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/ConfigService.h"
#include "host/config/ConfigSnapshotStore.h"
#include "host/config/HostConfigState.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace corvane {

class Clock;
class HttpClient;
class SecretResolver;

// The platform objects the services run on: the real ones in the program, simulated ones in
// tests.
struct HostPlatform {
    Clock& clock;
    HttpClient& http;
    const SecretResolver& secrets;
};

// The composition root: builds the host's services in start-up order, passes each its
// collaborators, and when the deck is ready wires what runs on it. Tells the user on the
// terminal where the deck is and what was loaded, or why it was not.
class CorvaneHostApp final : public QObject {
    Q_OBJECT
public:
    using TerminalOutput = std::function<void(const QString& line)>;

    CorvaneHostApp(HostPlatform platform, PhoneLinkPlatform phoneLink, HostSettings settings, TerminalOutput terminal,
                   QObject* parent = nullptr);
    ~CorvaneHostApp() override;

    // Starts the configuration service with the process's full argument list.
    void start(const QStringList& arguments);

    ConfigService& configService() { return configService_; }
    PhoneLink& phoneLink() { return phoneLink_; }
    // Present once a deck was loaded at start-up.
    ConfigSnapshotStore* snapshotStore() { return snapshotStore_ ? &*snapshotStore_ : nullptr; }

    // <XDG data folder>/Corvane/ConfigBackups.
    static QString backupsDirectory();

Q_SIGNALS:
    // The start-up after the configuration service became ready has run.
    void initialSetupFinished();

private:
    void handleInitialSetup();
    void startPhoneLink(const Config& config);

    HostPlatform platform_;
    TerminalOutput terminal_;
    ConfigService configService_;
    std::optional<ConfigSnapshotStore> snapshotStore_;

    // The deck the phones see, the phone link serving it and the deck's publication to them.
    HostConfigState configState_;
    PhoneLink phoneLink_;
    ConfigPublicationCoordinator publicationCoordinator_;
};

}  // namespace corvane

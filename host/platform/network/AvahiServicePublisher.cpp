/*
 * Keeps one service registered with the Avahi daemon, including across restarts of that daemon.
 * publish stores the service and makes the client; once the client reports that it runs,
 * registerService fills and commits an entry group, whose state then says whether the name was
 * established, collided or failed. Callbacks on Avahi's thread only queue their state;
 * clientStateChanged and groupStateChanged act on it later and call the handlers. Generation
 * counters tie each queued event to the client or registration it came from.
 */
#include "host/platform/network/AvahiServicePublisher.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaObject>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcAvahiServicePublisher, "corvane.Bonjour")

// A name taken by another service of the same responder is renamed at once; this bounds the
// renaming when a whole series of names is taken.
constexpr int maxLocalRenames = 32;

std::string errorText(int error) { return avahi_strerror(error); }

// The caller owns the list and frees it. Entries a=1 and b=2 are built as b, a and returned as a,
// b; an empty record gives a null list, which Avahi takes as an empty one.
AvahiStringList* txtList(const ServiceRegistration& service) {
    AvahiStringList* list = nullptr;
    for (const auto& [key, value] : service.txtRecord)
        list = avahi_string_list_add_pair(list, key.c_str(), value.c_str());
    return avahi_string_list_reverse(list);  // adding prepends
}

// The TXT record is left out on purpose: registrations that differ only there count as the same,
// so publish can update the record in place. The stored name may be an alternative taken after a
// collision, and then the name first asked for no longer matches.
bool sameService(const ServiceRegistration& a, const ServiceRegistration& b) {
    return a.name == b.name && a.type == b.type && a.domain == b.domain && a.port == b.port;
}

}  // namespace

// Holds the poll's lock for one scope. The lock is not recursive, so a method that takes it must
// not be called while the caller holds it; a copy would unlock twice, hence no copying.
class AvahiServicePublisher::PollLock {
public:
    explicit PollLock(AvahiThreadedPoll* poll) : poll_(poll) { avahi_threaded_poll_lock(poll_); }
    ~PollLock() { avahi_threaded_poll_unlock(poll_); }
    PollLock(const PollLock&) = delete;
    PollLock& operator=(const PollLock&) = delete;

private:
    AvahiThreadedPoll* poll_;
};

// Avahi calls these on its poll thread with the lock held (or from inside a call the main
// thread makes under the lock), so reading the publisher's generations here is safe.
struct AvahiServicePublisher::Callbacks {
    // This can run inside avahi_client_new, before client_ is assigned, so the error is read from
    // the client passed in. The generation is taken here and not in the queued call, where it
    // would always match.
    static void client(AvahiClient* client, AvahiClientState state, void* userdata) {
        auto* self = static_cast<AvahiServicePublisher*>(userdata);
        const std::uint64_t generation = self->clientGeneration_;
        // While connecting the client waits for the daemon, whatever its last error was.
        const std::string error =
            errorText(state == AVAHI_CLIENT_CONNECTING ? AVAHI_ERR_NO_DAEMON : avahi_client_errno(client));
        QMetaObject::invokeMethod(
            self, [self, generation, state, error] { self->clientStateChanged(generation, state, error); },
            Qt::QueuedConnection);
    }

    static void group(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata) {
        auto* self = static_cast<AvahiServicePublisher*>(userdata);
        if (group != self->group_) return;  // still inside avahi_entry_group_new
        const std::uint64_t generation = self->groupGeneration_;
        // The text is copied now because the client's last error may be another one by the time
        // the queued call runs.
        const std::string error = errorText(avahi_client_errno(avahi_entry_group_get_client(group)));
        QMetaObject::invokeMethod(
            self, [self, generation, state, error] { self->groupStateChanged(generation, state, error); },
            Qt::QueuedConnection);
    }
};

AvahiServicePublisher::AvahiServicePublisher(QObject* parent) : QObject(parent) {}

AvahiServicePublisher::~AvahiServicePublisher() {
    if (!poll_) return;
    avahi_threaded_poll_stop(poll_);  // no callbacks after this
    // The group goes before its client and the client before the poll it runs on; freeing the
    // client first would free the group with it. With the thread stopped, no lock is needed.
    if (group_) avahi_entry_group_free(group_);
    if (client_) avahi_client_free(client_);
    avahi_threaded_poll_free(poll_);
}

void AvahiServicePublisher::publish(const ServiceRegistration& service) {
    // While the same service is already added, replacing its TXT record avoids withdrawing and
    // announcing it again. If the update fails, the full registration below takes over.
    if (service_ && serviceAdded_ && clientRunning_ && sameService(*service_, service)) {
        PollLock lock(poll_);
        AvahiStringList* txt = txtList(service);
        const int result = avahi_entry_group_update_service_txt_strlst(
            group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags{}, service.name.c_str(),
            service.type.c_str(), service.domain.c_str(), txt);
        avahi_string_list_free(txt);
        if (result >= 0) {
            service_ = service;
            return;
        }
    }
    service_ = service;
    // A new client registers nothing yet: the stored service is registered when the running state
    // arrives. The same holds for a client that exists but is not running.
    if (!client_) startClient();
    else if (clientRunning_) registerService();
}

// The removed handler is not called here. Events still queued find an old generation or no service
// and do nothing. The poll thread stays for the next publish.
void AvahiServicePublisher::withdraw() {
    service_.reset();
    if (!poll_) return;
    dropGroup();
    dropClient();
    clientRunning_ = false;
}

void AvahiServicePublisher::startClient() {
    if (!poll_) {
        poll_ = avahi_threaded_poll_new();
        if (!poll_ || avahi_threaded_poll_start(poll_) < 0) {
            if (poll_) avahi_threaded_poll_free(poll_);
            // With both pointers null, the next publish tries to start the thread again.
            poll_ = nullptr;
            reportFailureLater("Could not start the Avahi client thread");
            return;
        }
    }
    PollLock lock(poll_);
    // Raised before the client is made, because avahi_client_new may already call back, and that
    // event must carry the new generation.
    ++clientGeneration_;
    int error = 0;
    // With AVAHI_CLIENT_NO_FAIL a missing daemon is no error: the client is made all the same and
    // reports that it is connecting.
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, &Callbacks::client, this, &error);
    if (!client_) reportFailureLater(errorText(error));
}

void AvahiServicePublisher::registerService() {
    reportRemovedIfRegistered();  // before taking the lock: handlers may call back
    PollLock lock(poll_);
    ++groupGeneration_;  // events of the earlier registration no longer count
    if (group_) {
        // A reset removes the entries but keeps the group, so it can be filled again without a new
        // one.
        avahi_entry_group_reset(group_);
    } else {
        group_ = avahi_entry_group_new(client_, &Callbacks::group, this);
        if (!group_) {
            reportFailureLater(errorText(avahi_client_errno(client_)));
            return;
        }
    }
    serviceAdded_ = false;
    AvahiStringList* txt = txtList(*service_);
    // Starting from a collision lets the loop run its first attempt. Each further collision takes
    // the next name, any other result ends the loop, and a collision on the last attempt is
    // reported as a failure.
    int result = AVAHI_ERR_COLLISION;
    for (int attempt = 0; attempt < maxLocalRenames && result == AVAHI_ERR_COLLISION; ++attempt) {
        result = avahi_entry_group_add_service_strlst(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags{},
                                                      service_->name.c_str(), service_->type.c_str(),
                                                      service_->domain.c_str(), nullptr, service_->port, txt);
        if (result == AVAHI_ERR_COLLISION) takeAlternativeName();
    }
    avahi_string_list_free(txt);
    // Nothing is announced before the commit. Its success only means the daemon took the entries;
    // registered_ waits for the established state.
    if (result >= 0) result = avahi_entry_group_commit(group_);
    if (result < 0) {
        reportFailureLater(errorText(result));
        return;
    }
    serviceAdded_ = true;
}

// Clears registered_ without telling anyone, so callers that owe the handlers a removal call
// reportRemovedIfRegistered first.
void AvahiServicePublisher::dropGroup() {
    if (!group_) return;
    PollLock lock(poll_);
    avahi_entry_group_free(group_);
    group_ = nullptr;
    ++groupGeneration_;
    serviceAdded_ = false;
    registered_ = false;
}

// Call dropGroup first: freeing a client frees its entry groups too, which would leave group_
// dangling.
void AvahiServicePublisher::dropClient() {
    if (!client_) return;
    PollLock lock(poll_);
    avahi_client_free(client_);
    client_ = nullptr;
    ++clientGeneration_;
}

void AvahiServicePublisher::clientStateChanged(std::uint64_t generation, int state, const std::string& error) {
    if (generation != clientGeneration_) return;
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            clientRunning_ = true;
            if (handlers_.ready) handlers_.ready();
            // The ready handler may call publish or withdraw, so the service and the generation
            // are checked again after it.
            if (service_ && generation == clientGeneration_) registerService();
            break;
        case AVAHI_CLIENT_S_REGISTERING:
        case AVAHI_CLIENT_S_COLLISION:
            // The daemon is (re)establishing its host name; publish again once it runs.
            clientRunning_ = false;
            if (group_) {
                // The lock ends with this block, before the removal is reported, because a handler
                // that calls back would need to take it.
                PollLock lock(poll_);
                avahi_entry_group_reset(group_);
            }
            serviceAdded_ = false;
            reportRemovedIfRegistered();
            break;
        case AVAHI_CLIENT_CONNECTING:
            // The daemon is missing or went away; the client publishes again when it comes back.
            clientRunning_ = false;
            reportRemovedIfRegistered();
            dropGroup();
            if (handlers_.failed) handlers_.failed(error);
            break;
        case AVAHI_CLIENT_FAILURE: {
            // A client whose daemon went away is of no further use: a new one waits for the
            // daemon to come back. After any other failure the next publish tries again.
            const bool disconnected = error == errorText(AVAHI_ERR_DISCONNECTED);
            clientRunning_ = false;
            reportRemovedIfRegistered();
            dropGroup();
            dropClient();
            if (handlers_.failed) handlers_.failed(error);
            // The failed handler may have withdrawn the service or, by publishing, made a client
            // already; a second one would overwrite that pointer.
            if (disconnected && service_ && !client_) startClient();
            break;
        }
        default: break;
    }
}

void AvahiServicePublisher::groupStateChanged(std::uint64_t generation, int state, const std::string& error) {
    if (generation != groupGeneration_ || !service_) return;
    switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            registered_ = true;
            if (handlers_.registered) handlers_.registered(service_->name);
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            // This collision is found on the network after the commit, unlike the local ones that
            // registerService meets while adding. The whole registration is repeated under the new
            // name.
            takeAlternativeName();
            registerService();
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            reportRemovedIfRegistered();
            if (handlers_.failed) handlers_.failed(error);
            break;
        default: break;
    }
}

// Avahi counts up: "Desk" becomes "Desk #2", then "Desk #3". The returned string is Avahi's
// allocation, so it is copied and then freed with avahi_free.
void AvahiServicePublisher::takeAlternativeName() {
    char* alternative = avahi_alternative_service_name(service_->name.c_str());
    qCInfo(lcAvahiServicePublisher, "Service name collision, renaming service to '%s'", alternative);
    service_->name = alternative;
    avahi_free(alternative);
}

void AvahiServicePublisher::reportRemovedIfRegistered() {
    if (!registered_) return;
    // Cleared before the handler runs, so a call back from it cannot report the same removal
    // twice.
    registered_ = false;
    if (handlers_.removed && service_) handlers_.removed(service_->name);
}

// registerService and startClient call this with the poll's lock held. Queuing lets the handler
// run after the lock is released, so it may publish again.
void AvahiServicePublisher::reportFailureLater(const std::string& error) {
    const std::uint64_t generation = clientGeneration_;
    QMetaObject::invokeMethod(
        this,
        [this, generation, error] {
            if (generation == clientGeneration_ && service_ && handlers_.failed) handlers_.failed(error);
        },
        Qt::QueuedConnection);
}

}  // namespace corvane

#pragma once

#include "core/protocol/ServerMessage.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/HostConfigState.h"
#include "tests/host/config/TestDecks.h"
#include "tests/host/support/RecordingDeliveryTransport.h"

#include <gtest/gtest.h>
#include <QtCore/QUuid>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvane::host_test {

using Kinds = std::set<SectionType>;

// A publication coordinator over a shared deck state and a running recording transport, with
// phones that tests open by name.
class PublicationTest : public ::testing::Test {
protected:
    // Opens a phone connection; traces name it.
    QUuid phone(const std::string& name, bool authenticated = true, Kinds sectionKindsSent = {}) {
        const QUuid id = transport.open(authenticated, std::move(sectionKindsSent));
        names[id] = name;
        return id;
    }

    void serve(Config config) { state.installEffective(std::move(config)); }

    // Every delivery in order, as "<phone>:<message type>".
    std::vector<std::string> trace() const {
        std::vector<std::string> lines;
        for (const auto& delivery : transport.deliveries()) {
            lines.push_back(names.at(delivery.connection) + ":" + std::string(delivery.message.tag()));
        }
        return lines;
    }

    // The payload of the only message of type P that `connection` received.
    template <class P>
    P onlyPayloadTo(const QUuid& connection) const {
        std::vector<P> found;
        for (const ServerMessage& message : transport.messagesTo(connection)) {
            if (const auto* payload = std::get_if<P>(&message.payload)) found.push_back(*payload);
        }
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? P{} : found.front();
    }

    // Section data reaches a phone only after its kind is recorded for it.
    void expectSectionDataRecordedFirst() const {
        for (const auto& delivery : transport.deliveries()) {
            const std::optional<SectionType> kind = sectionKind(delivery.message);
            if (kind) {
                EXPECT_TRUE(delivery.sectionKindsSentBefore.contains(*kind)) << delivery.method();
            }
        }
    }

    static std::optional<SectionType> sectionKind(const ServerMessage& message) {
        switch (message.type()) {
            case ServerMessage::MessageType::dockData: return SectionType::dock;
            case ServerMessage::MessageType::tabsData: return SectionType::tabs;
            case ServerMessage::MessageType::vscodeData: return SectionType::vscode;
            case ServerMessage::MessageType::spacesData: return SectionType::spaces;
            default: return std::nullopt;
        }
    }

    HostConfigState state;
    RecordingDeliveryTransport transport;
    ConfigPublicationCoordinator coordinator{state, &transport};
    std::map<QUuid, std::string> names;
};

// The first top-level button with this id.
inline ButtonConfig& buttonIn(Config& config, const std::string& id) {
    for (ConfigPage& page : config.pages) {
        for (ButtonItem& entry : page.buttons) {
            if (ButtonConfig* found = entry.button(); found && found->id == id) return *found;
        }
    }
    throw std::invalid_argument("no button " + id);
}

// Dock and tabs enabled and loaded; a first page that shows both (buttons a, b and a group of
// two), a second page, a hidden third.
inline Config publishedDeck() {
    ButtonGroup group;
    group.id = "g";
    group.buttons = {button("m1"), button("m2")};
    Config config = deck({page("home", {button("a"), button("b"), group}, PageChrome(true)),
                          page("work", {button("c")}), hiddenPage("archive", {button("d")})},
                         {SectionType::dock, SectionType::tabs});
    config.dockApps = std::vector{dockApp("com.apple.finder")};
    config.browserTabs = std::vector{browserTab(1)};
    config.browserTabCounts = std::map<std::string, std::int64_t>{{"Safari", 1}};
    return config;
}

}  // namespace corvane::host_test

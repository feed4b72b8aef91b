#pragma once

// What the phone link asks of services that live outside it. The server holds each of them
// unset until the application hands it over; until then the requests that need one are
// answered as from a host that lacks the service.

#include "core/model/ActionResult.h"
#include "core/model/ActionValue.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonUpdate.h"
#include "core/model/GroupUpdate.h"
#include "core/model/ResultDetail.h"
#include "host/config/ChangeReply.h"
#include "host/config/ConfigError.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Runs a pressed button's action on the desktop with the phone's replacements; a failure
// carries the code and sentence told to the phone.
using ExecuteButton = std::function<QCoro::Task<std::expected<void, ResultDetail>>(
    std::string buttonId, std::optional<std::map<std::string, std::string>> replacements)>;
// Writes a phone's change of one button's state and gives the button as it now stands; the reply
// is told the same in the change's turn at the deck file (see ChangeReply), where the phone is
// answered and the other phones are told.
using UpdateButton = std::function<QCoro::Task<std::expected<ButtonConfig, ConfigError>>(
    std::string buttonId, ButtonUpdate updates, ChangeReply<std::expected<ButtonConfig, ConfigError>> reply)>;
// Writes a phone's change of one group's state; the reply as for a button.
using UpdateGroup = std::function<QCoro::Task<std::expected<void, ConfigError>>(
    std::string groupId, GroupUpdate updates, ChangeReply<std::expected<void, ConfigError>> reply)>;

// Why the mutation service refuses a button update before anything is written.
struct ButtonUpdateRejection {
    std::string code;
    std::string message;

    static ButtonUpdateRejection buttonNotFound() { return {"button_not_found", "Button not found"}; }
    static ButtonUpdateRejection noUpdates() { return {"invalid_request", "No updates provided"}; }
    bool operator==(const ButtonUpdateRejection&) const = default;
};

// The quick check of the deck editor's mutation service.
class ButtonUpdateValidating {
public:
    virtual ~ButtonUpdateValidating() = default;
    // Refused when no deck holds the button (hidden ones and group members included) or when
    // the update sets nothing but a transaction id.
    virtual std::optional<ButtonUpdateRejection> validateButtonUpdate(const std::string& buttonId,
                                                                      const ButtonUpdate& updates) const = 0;
};

// The discovery service's answers to paging, children and item actions.
class DiscoveryRequests {
public:
    struct GroupItems {
        std::vector<ButtonConfig> buttons;
        bool hasMore = false;
        std::optional<std::int64_t> totalCount;
    };
    struct ChildItems {
        std::vector<ButtonConfig> buttons;
        bool hasMore = false;
        std::optional<std::string> cursor;
    };

    virtual ~DiscoveryRequests() = default;
    // Absent when the group has no paging state. The provider runs off the main thread.
    virtual QCoro::Task<std::optional<GroupItems>> fetchMoreForGroup(std::string groupId) = 0;
    // Absent when the group or item is not routed to a provider. The provider runs off the
    // main thread.
    virtual QCoro::Task<std::optional<ChildItems>> fetchChildrenForItem(std::string groupId, std::string buttonId,
                                                                        std::optional<std::string> cursor,
                                                                        std::int64_t limit) = 0;
    // Unsuccessful when the group or its provider is not registered.
    virtual QCoro::Task<ActionResult> executeActionForItem(
        std::string groupId, std::optional<std::string> buttonId, std::string actionId,
        std::optional<std::map<std::string, ActionValue>> context) = 0;
};

}  // namespace corvane

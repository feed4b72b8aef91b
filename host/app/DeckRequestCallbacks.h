#pragma once

#include "host/server/PhoneLinkCollaborators.h"
#include "host/server/WebSocketServer.h"

namespace corvane {

class ConfigService;

// The server's callbacks that change the deck, answered by the configuration service. They
// hold the service weakly: once it is gone they answer "Config service unavailable". A
// failure that is not a deck error reaches the phone as a parse error with its sentence.
struct DeckRequestCallbacks {
    static constexpr const char* unavailableText = "Config service unavailable";

    static UpdateButton updateButton(ConfigService& service);
    static UpdateGroup updateGroup(ConfigService& service);
    // Makes the deck file at the path the document and loads it.
    static PhoneRequestServices::LoadTestConfig loadTestConfig(ConfigService& service);

    // Installs the three on the server.
    static void install(WebSocketServer& server, ConfigService& service);
};

}  // namespace corvane

#pragma once

#include "host/actions/RestApiActionRunning.h"

namespace corvane {

class RestApiService;
class SecretResolver;

// Runs a "restApi" button: its URL, headers and body with their placeholders resolved, sent
// with the button's method and time-out. The response is only logged.
class RestApiAction final : public RestApiActionRunning {
public:
    // The collaborators must outlive the action.
    RestApiAction(RestApiService& service, const SecretResolver& secrets) : service_(service), secrets_(secrets) {}

    QCoro::Task<ActionOutcome> executeRestApi(ButtonConfig button) override;

private:
    RestApiService& service_;
    const SecretResolver& secrets_;
};

}  // namespace corvane

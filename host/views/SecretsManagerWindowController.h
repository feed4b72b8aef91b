#pragma once

#include "host/views/FloatingWindowController.h"

namespace corvane {

class SecretsStore;

// The secrets window, one per application, over the user's secrets store (which must outlive
// it).
class SecretsManagerWindowController final : public FloatingWindowController {
    Q_OBJECT
public:
    static constexpr QSize windowSize{600, 460};

    explicit SecretsManagerWindowController(SecretsStore& store, QObject* parent = nullptr);

    // Shows the secrets window with the names read afresh and an empty form; raises it
    // unchanged when it is already open.
    void showWindow();

private:
    SecretsStore& store_;
};

}  // namespace corvane

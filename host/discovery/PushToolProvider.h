#pragma once

#include "host/discovery/ToolProvider.h"

#include <QtCore/QObject>

namespace corvane {

// A discovery provider that can tell when what it discovers has changed: while monitored it
// emits `changed()`. The discovery coordinator is its one listener.
class PushToolProvider : public QObject, public ToolProvider {
    Q_OBJECT

public:
    explicit PushToolProvider(QObject* parent = nullptr);
    ~PushToolProvider() override;

    // Starts watching for changes of what the entry `config` discovers.
    virtual void startMonitoring(const ProviderConfig& config) = 0;
    virtual void stopMonitoring() = 0;

Q_SIGNALS:
    // What the provider discovers has changed. Emitted on the main thread.
    void changed();
};

}  // namespace corvane

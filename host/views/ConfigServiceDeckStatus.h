#pragma once

#include "host/views/DeckStatus.h"

namespace corvane {

class ConfigService;

// The health check's view of the configuration service (which must outlive it).
class ConfigServiceDeckStatus final : public DeckStatus {
    Q_OBJECT
public:
    explicit ConfigServiceDeckStatus(const ConfigService& service, QObject* parent = nullptr);

    std::optional<std::string> errorDescription() const override;
    std::optional<std::size_t> buttonCount() const override;

private:
    const ConfigService& service_;
};

}  // namespace corvane

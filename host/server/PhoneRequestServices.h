#pragma once

#include "host/config/ConfigError.h"
#include "host/server/EditRequestHandling.h"
#include "host/server/PhoneLinkCollaborators.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

class BarcodeButtons;
class ConfigPublicationCoordinator;
class ProductCacheService;
class ProductLookupService;
class TranscriptionKeeping;

// The services outside the phone link that phones' requests reach. The application hands each
// over once it exists (most only once a deck is loaded) and unsets it before it goes; each is
// held, not owned. Until one is set, the requests that need it are answered as from a host
// that lacks it.
struct PhoneRequestServices {
    // What barcode scans ask.
    struct Products {
        ProductCacheService& cache;
        ProductLookupService& lookup;
    };
    // Switches the host to another deck file ("client.load_test_config", test mode only).
    using LoadTestConfig = std::function<QCoro::Task<std::expected<void, ConfigError>>(std::string path)>;

    ConfigPublicationCoordinator* publicationCoordinator = nullptr;
    std::optional<Products> products;
    // The deck's barcode buttons that scans toggle and add; none leaves the deck alone.
    BarcodeButtons* barcodeButtons = nullptr;
    const ButtonUpdateValidating* mutationService = nullptr;
    TranscriptionKeeping* transcriptions = nullptr;
    DiscoveryRequests* discoveryService = nullptr;
    EditRequestHandling* editRequestAdapter = nullptr;
    ExecuteButton onExecute;
    UpdateButton onUpdateButton;
    UpdateGroup onUpdateGroup;
    LoadTestConfig onLoadTestConfig;
};

}  // namespace corvane

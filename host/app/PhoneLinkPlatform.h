#pragma once

#include "host/external/ProductLookupService.h"
#include "host/platform/bluetooth/BluetoothPeripheral.h"
#include "host/platform/network/NetworkPathMonitor.h"
#include "host/platform/network/TcpListener.h"

#include <string>

namespace corvane {

class ApplicationFirewall;
class ComputerName;
class NetworkInterfaceSource;
class RandomSource;
class SecretStore;
class ServicePublisher;

// The platform objects the phone link runs on: the real ones in the program, simulated ones
// in tests.
struct PhoneLinkPlatform {
    RandomSource& random;
    // The keyring that keeps the pairing code.
    SecretStore& keyring;
    const NetworkInterfaceSource& interfaces;
    const ApplicationFirewall& firewall;
    const ComputerName& computerName;
    ServicePublisher& servicePublisher;
    BluetoothPeripheral::Factory bluetooth;
    TcpListener::Factory listeners;
    NetworkPathMonitor::Factory pathMonitors;
    // Where scanned barcodes are looked up; only tests point it elsewhere.
    std::string productLookupBase{ProductLookupService::apiBase};
};

}  // namespace corvane

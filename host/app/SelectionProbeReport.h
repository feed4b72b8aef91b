#pragma once

#include "host/external/SelectionCaptureService.h"
#include "host/platform/windows/WindowApplications.h"

#include <QtCore/QByteArray>

#include <cstdint>
#include <string>

namespace corvane {

// What one run of the selection probe found: each way's outcome counted in user-perceived
// characters, and the front application.
struct SelectionProbeReport {
    bool axOk = false;
    std::int64_t axChars = 0;
    bool copyOk = false;
    std::int64_t copyChars = 0;
    bool methodsMatch = false;
    std::string frontApp{};
    std::string bundleId{};

    // The first way is the selection the front application holds, the second the copy.
    static SelectionProbeReport from(const SelectionProbeResult& result, const WindowApplication& front);

    // Pretty-printed JSON with the keys in sorted order.
    QByteArray toJson() const;
    // "probe app=<name> axChars=<n> copyChars=<n>", the counts -1 for a way that found nothing.
    QString logLine() const;

    bool operator==(const SelectionProbeReport&) const = default;
};

}  // namespace corvane

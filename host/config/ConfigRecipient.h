#pragma once

#include "core/model/SectionType.h"

#include <QtCore/QUuid>

#include <set>

namespace corvane {

// One phone connection as the publication coordinator sees it.
struct ConfigRecipient {
    QUuid id;
    // The connection has answered the pairing-code challenge.
    bool isAuthenticated = false;
    // The live section kinds whose data the connection has been given; it receives their updates.
    std::set<SectionType> sectionKindsSent;

    bool operator==(const ConfigRecipient&) const = default;
};

}  // namespace corvane

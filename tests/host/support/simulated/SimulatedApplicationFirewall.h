#pragma once

#include "host/platform/firewall/ApplicationFirewall.h"

namespace corvane {

// Fixed answers for tests, counting the questions asked.
class SimulatedApplicationFirewall final : public ApplicationFirewall {
public:
    Status statusAnswer = Status::disabled;
    BlockAllStatus blockAllAnswer = BlockAllStatus::unknown;
    ApplicationAccess accessAnswer = ApplicationAccess::unknown;
    mutable int questions = 0;

    Status status() const override {
        ++questions;
        return statusAnswer;
    }
    BlockAllStatus blockAllStatus() const override {
        ++questions;
        return blockAllAnswer;
    }
    ApplicationAccess applicationAccess(const std::string&) const override {
        ++questions;
        return accessAnswer;
    }
};

}  // namespace corvane

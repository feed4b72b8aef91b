/*
 * Returns whatever the test put in the public answer fields, which can be changed between calls.
 * The status, block-all and access queries each raise one shared counter; asking for the name does
 * not.
 */
#pragma once

#include "host/platform/firewall/ApplicationFirewall.h"

#include <string>

namespace corvane {

// Fixed answers for tests, counting the questions asked and keeping the last listener asked about.
class SimulatedApplicationFirewall final : public ApplicationFirewall {
public:
    Status statusAnswer = Status::disabled;
    BlockAllStatus blockAllAnswer = BlockAllStatus::unknown;
    ApplicationAccess accessAnswer = ApplicationAccess::unknown;
    std::string nameAnswer = "firewalld";
    // Mutable because the interface's queries are const yet must leave a record.
    mutable int questions = 0;
    mutable Listener askedListener;

    Status status() const override {
        ++questions;
        return statusAnswer;
    }
    BlockAllStatus blockAllStatus() const override {
        ++questions;
        return blockAllAnswer;
    }
    ApplicationAccess applicationAccess(const Listener& listener) const override {
        ++questions;
        // Kept as a copy, overwritten by the next access question.
        askedListener = listener;
        return accessAnswer;
    }
    std::string name() const override { return nameAnswer; }
};

}  // namespace corvane

/*
 * Gives the user-facing text of a ScreenCaptureError by visiting its case; only a failed capture
 * has a message of its own to add.
 */
#include "host/external/ScreenCaptureError.h"

namespace corvane {

namespace {

struct DescribeScreenCaptureError {
    std::string operator()(const ScreenCaptureError::CaptureFailed& error) const {
        return "Screen capture failed: " + error.message;
    }
    std::string operator()(const ScreenCaptureError::NoActiveWindow&) const {
        return "No active window found to capture.";
    }
};

}  // namespace

std::string ScreenCaptureError::describe() const { return std::visit(DescribeScreenCaptureError{}, value); }

}  // namespace corvane

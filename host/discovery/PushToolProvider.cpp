/*
 * Defines the push provider's constructor, which hands the parent to QObject, and its destructor.
 */
#include "host/discovery/PushToolProvider.h"

namespace corvane {

PushToolProvider::PushToolProvider(QObject* parent) : QObject(parent) {}

PushToolProvider::~PushToolProvider() = default;

}  // namespace corvane

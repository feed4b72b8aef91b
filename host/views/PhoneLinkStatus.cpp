#include "host/views/PhoneLinkStatus.h"

// The interface and its simulation are declared in the header; this source gives them their Qt
// meta-object.

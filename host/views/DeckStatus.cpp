#include "host/views/DeckStatus.h"

// The interface and its simulation are declared in the header; this source gives them their Qt
// meta-object.

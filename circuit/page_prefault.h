// The delay pass's way to the page helpers of memory/pages.h.
#pragma once

#include "memory/pages.h"

/// Nothing to wait for: the pages are mapped by the time prefaultPages
/// returns. Callers that release such memory may still say so here.
inline void finishPrefaults() noexcept {}

#pragma once

// Each kind's entry, made in its own file of this folder and listed once by providers/table.cpp.

#include "providers/provider.h"

namespace kr {

Provider m3u_provider();
Provider xtream_provider();
Provider stalker_provider();

}  // namespace kr

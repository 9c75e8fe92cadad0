#pragma once
// What a guide import stopped midway (a killed program) left in the library, dropped at start even when no update
// runs then.

#include <filesystem>

#include "spine/handback.h"

namespace kr {

// Drops those tables on a worker of its own connection, but only for the copy that owns the data folder: no other
// copy can then be importing into the library, and this copy's own imports keep their tables (see
// drop_unshown_guide_tables). False when nothing was started.
bool drop_stopped_guide_imports_at_start(WorkerRegistry& workers, const std::filesystem::path& db_path,
                                         bool owns_the_folder);

}  // namespace kr

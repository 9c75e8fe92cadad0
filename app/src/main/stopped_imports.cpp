#include "main/stopped_imports.h"

#include "db/database.h"
#include "epg/guide_import.h"

namespace kr {

bool drop_stopped_guide_imports_at_start(WorkerRegistry& workers, const std::filesystem::path& db_path,
                                         bool owns_the_folder) {
  if (!owns_the_folder) return false;
  return workers.start("stopped guide imports", [db_path] {
    // A library that cannot open here says so on the window's own connection.
    if (auto db = open_database(db_path)) (void)drop_unshown_guide_tables(*db);
  });
}

}  // namespace kr

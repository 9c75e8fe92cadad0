// A backup file as a person may be handed one: checked, then restored into a real library (in memory), so
// the caps, the checks and every lenient read of the import meet the same bytes.
#include <cstdlib>

#include "backup/import.h"
#include "db/database.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kr::Db* db = [] {
    auto opened = kr::open_database(":memory:");
    if (!opened) std::abort();
    return new kr::Db(std::move(*opened));
  }();
  const std::string_view text = kr::fuzz::as_text(data, size);
  (void)kr::import_backup(*db, text, std::string_view("fuzz passphrase"));
  return 0;
}

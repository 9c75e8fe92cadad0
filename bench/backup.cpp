// korvante-bench backup DIR: export and import of a library with 50,000 history rows, 5,000 favourites and
// six profiles, and one parental PIN check.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/export.h"
#include "backup/import.h"
#include "base/clock.h"
#include "bench/commands.h"
#include "db/database.h"
#include "parental/pin_store.h"

namespace {

constexpr int kHistory = 50'000;
constexpr int kFavourites = 5'000;
constexpr int kPlaylists = 4;

int backup(const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  const std::filesystem::path dir = args[0];
  std::filesystem::create_directories(dir);
  auto db = kr::open_database(dir / "library.db");
  if (!db) return kr::bench::fail_with(db.error());
  {
    // One transaction for all the rows: on their own, some 55,000 inserts would each be a commit,
    // and the filling would be far slower. It is committed before the first export starts.
    auto tx = kr::sql::Transaction::begin(*db);
    if (!tx) return kr::bench::fail_with(tx.error());
    for (int p = 0; p < kPlaylists; ++p) {
      auto st = db->prepare("INSERT INTO playlists(name, kind, url, username, position) VALUES (?1, ?2, ?3, ?4, ?5)");
      // Playlists 1 and 3 are XTREAM with a user name, 0 and 2 are M3U with a null there.
      if (!st || !st->bind_all("P" + std::to_string(p), p % 2 ? "XTREAM" : "M3U",
                               "http://h" + std::to_string(p) + "/get.php?username=u&password=p",
                               p % 2 ? std::optional<std::string>("u") : std::nullopt, p)
                      .run())
        return 1;
    }
    // Five are added to make six. The rows below use profile ids 1 to 6, so they count on profile
    // 1 being in the database already.
    for (int i = 2; i <= 6; ++i) {
      auto st = db->prepare("INSERT INTO profiles(name, color, position) VALUES (?1, 'blue', ?2)");
      if (!st || !st->bind_all("Profile " + std::to_string(i), i).run()) return 1;
    }
    auto h = db->prepare("INSERT INTO history VALUES (?1, 'CHANNEL', ?2, ?3, ?4, 0, 0, 0)");
    if (!h) return kr::bench::fail_with(h.error());
    for (int i = 0; i < kHistory; ++i) {
      // Spread by remainder: row 7 belongs to profile 2 and has the key "4:7", for playlist 4. The
      // index in the key keeps every key different.
      if (!h->bind_all(1 + i % 6, std::to_string(1 + i % kPlaylists) + ":" + std::to_string(i),
                       "Channel " + std::to_string(i), int64_t{i})
               .run())
        return 1;
    }
    auto f = db->prepare("INSERT INTO favorites VALUES (?1, 'CHANNEL', ?2, ?3, 0)");
    if (!f) return kr::bench::fail_with(f.error());
    for (int i = 0; i < kFavourites; ++i) {
      // Same formula as the history, so each favourite has the profile and key of the history row
      // with the same index.
      if (!f->bind_all(1 + i % 6, std::to_string(1 + i % kPlaylists) + ":" + std::to_string(i), i).run()) return 1;
    }
    if (auto c = tx->commit(); !c) return kr::bench::fail_with(c.error());
  }
  // Gives every id the same password, so no lookup in a password store enters the export's time.
  const auto passwords = [](int64_t) -> std::optional<std::string> { return "secret"; };

  // The median of three runs of each: the machine may be busy.
  std::vector<double> exports;
  std::vector<double> imports;
  // Outlives the loop because the last run's text is measured for backup_bytes.
  kr::Result<kr::BackupDocument> doc;
  for (int run = 0; run < 3; ++run) {
    auto start = std::chrono::steady_clock::now();
    doc = kr::export_backup(*db, passwords, std::nullopt, "desktop 0.1.0");
    exports.push_back(kr::bench::seconds_since(start) * 1000.0);
    if (!doc) return kr::bench::fail_with(doc.error());
    start = std::chrono::steady_clock::now();
    // Goes back into the database it came from, so this times an import over rows already there,
    // and the next export reads what it left.
    auto outcome = kr::import_backup(*db, doc->text, std::nullopt);
    imports.push_back(kr::bench::seconds_since(start) * 1000.0);
    if (!outcome) return kr::bench::fail_with(outcome.error());
  }
  std::sort(exports.begin(), exports.end());
  std::sort(imports.begin(), imports.end());
  // The middle of three sorted values; another number of runs needs another index.
  const double export_ms = exports[1];
  const double import_ms = imports[1];

  // With a passphrase both sides add one 60,000-round key derivation.
  auto start = std::chrono::steady_clock::now();
  // Timed once, not three times like the plain pair.
  auto sealed = kr::export_backup(*db, passwords, "a passphrase", "desktop 0.1.0");
  const double sealed_export_ms = kr::bench::seconds_since(start) * 1000.0;
  if (!sealed) return kr::bench::fail_with(sealed.error());
  start = std::chrono::steady_clock::now();
  auto opened = kr::import_backup(*db, sealed->text, "a passphrase");
  const double sealed_import_ms = kr::bench::seconds_since(start) * 1000.0;
  if (!opened) return kr::bench::fail_with(opened.error());

  // Set before the clock starts, so only the check is timed.
  kr::set_parental_pin(*db, "1234");
  start = std::chrono::steady_clock::now();
  const kr::PinOutcome pin = kr::verify_parental_pin(*db, "1234", kr::now_ms());
  const double pin_ms = kr::bench::seconds_since(start) * 1000.0;
  // A refused PIN ends the run, so a printed time is that of an accepted one.
  if (pin.kind != kr::PinOutcome::Kind::Ok) return 1;

  std::printf(
      "backup_bytes: %zu\nexport_ms: %.1f\nimport_ms: %.1f\nexport_sealed_ms: %.1f\nimport_sealed_ms: %.1f\n"
      "pin_check_ms: %.1f\n",
      doc->text.size(), export_ms, import_ms, sealed_export_ms, sealed_import_ms, pin_ms);
  return 0;
}

const kr::bench::Register reg("backup", "DIR", backup);

}  // namespace

#pragma once
// What the channel list, guide and live strip tests share: Berlin time, one evening to read the guide on,
// a library holding playlist 1 with a second connection for the row models, and a channel of that playlist.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "berlin_zone.h"
#include "db/channels.h"
#include "db/database.h"
#include "support/db_fixture.h"
#include "support/guide_table.h"

namespace kr::test {

// Monday 15 January 2024 in Berlin (UTC+1 in winter).
namespace guide_day {
inline constexpr int64_t kMin = 60'000;
inline constexpr int64_t kHour = 3'600'000;
inline constexpr int64_t kDay = 86'400'000;
inline constexpr int64_t k2000 = 1'705'345'200'000;  // 20:00
inline constexpr int64_t kNow = k2000 + 10 * kMin;   // 20:10, the clock of GuideDbTest
}  // namespace guide_day

// A channel of playlist 1.
inline Channel channel(std::string key, std::string name, std::optional<std::string> epg_id = std::nullopt) {
  Channel c;
  c.playlist_id = 1;
  c.source_key = std::move(key);
  c.name = std::move(name);
  c.epg_id = std::move(epg_id);
  return c;
}

// A library with playlist 1 ("Home") and a second connection to it in rows_db_, as the row models read it,
// in Berlin with the clock at guide_day::kNow.
class GuideDbTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    set_now_ms_for_tests(guide_day::kNow);
    auto rows = open_database(dir_.file("library.db"));
    ASSERT_TRUE(rows);
    rows_db_ = std::make_shared<Db>(std::move(*rows));
    exec("INSERT INTO playlists (id, name, kind, url) VALUES (1, 'Home', 'M3U', 'http://example.invalid/list')");
  }
  void TearDown() override { set_now_ms_for_tests(std::nullopt); }

  // A programme of playlist 1; no description stores NULL.
  void add_programme(const std::string& epg_id, int64_t start, int64_t stop, const std::string& title,
                     const std::optional<std::string>& description = std::nullopt) {
    exec("INSERT INTO " + test::programmes_of(db_, 1) +
         " (playlist_id, epg_id, start, stop, title, description) VALUES (1, '" + epg_id + "', " +
         std::to_string(start) + ", " + std::to_string(stop) + ", '" + title + "', " +
         (description ? "'" + *description + "'" : std::string("NULL")) + ")");
  }

  BerlinZone zone_;
  std::shared_ptr<Db> rows_db_;
};

}  // namespace kr::test

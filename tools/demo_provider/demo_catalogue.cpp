/*
 * Keeps a fixed catalogue of channels, films and episodes in static tables and turns it into media
 * files, an XMLTV guide and the JSON lists of a panel. File paths, image names and request keys
 * are derived from the table ids by shared helpers, so what make_media writes is what
 * install_catalogue looks up. Making the media has to succeed on a folder before installing from
 * it, because installing opens each channel's clip directory. The guide needs no media: it is
 * worked out from the tables and the time passed in.
 */
#include "demo_catalogue.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "support/live_stream.h"
#include "support/media_clips.h"

namespace kr::demo {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ClipStyle;
using test::Reply;

namespace {

// One row of the channel table. The id names the clip directory and the logo file, and it is both
// the stream_id in the JSON and the key by which a media request finds the channel, so it must be
// unique.
struct LiveEntry {
  int id;
  const char* name;
  const char* logo_text;
  int group;  // index into groups()
  // Written as the channel id in the guide and as epg_channel_id in the stream list; a client
  // joins the two on it, so both must come from this field.
  const char* guide_id;
  const char* colour;
  int tone_hz;
  // When true, the stream list announces an archive and timeshift playlists are answered; when
  // false, such a playlist request gets no reply.
  bool archive;
};

struct Group {
  const char* id;
  const char* name;
  // Must be above zero: the guide loop advances by this length and would otherwise never reach its
  // end.
  int slot_minutes;
  // Must not be empty, since the guide takes a remainder by its size.
  std::vector<const char*> titles;
};

const std::vector<Group>& groups() {
  static const std::vector<Group> g = {
      {"1", "News", 30, {"Morning Headlines", "World Report", "Business Hour", "Weather and Travel", "Evening News"}},
      {"2", "Sport", 60, {"Football Tonight", "Motor Racing Highlights", "Tennis Classics", "Sports Desk"}},
      {"3",
       "Entertainment",
       90,
       {"Classic Cinema", "Cartoon Morning", "Top Twenty", "Wild Coasts", "Family Quiz", "Late Movie"}},
  };
  return g;
}

// Row order matters: the stream list numbers the channels from 1 in this order, and the guide uses
// the position to shift each channel's titles. The group index must stay within groups(), which is
// indexed without a bounds check.
const std::vector<LiveEntry>& channels() {
  static const std::vector<LiveEntry> c = {
      {1001, "Demo News 24", "News 24", 0, "news24.demo", "0xc62828", 440, true},
      {1002, "World Report", "World", 0, "world.demo", "0xad1457", 466, false},
      {1003, "Business Today", "Business", 0, "business.demo", "0x6a1b9a", 494, false},
      {1004, "Weather Now", "Weather", 0, "weather.demo", "0x4527a0", 523, false},
      {1005, "Sport One", "Sport 1", 1, "sport1.demo", "0x2e7d32", 554, true},
      {1006, "Sport Two HD", "Sport 2", 1, "sport2.demo", "0x558b2f", 587, false},
      {1007, "Motor Racing", "Motor", 1, "motor.demo", "0x9e9d24", 622, false},
      {1008, "Football Live", "Football", 1, "football.demo", "0xf9a825", 659, false},
      {1009, "Movie Classics", "Classics", 2, "classics.demo", "0x1565c0", 698, false},
      {1010, "Kids Fun", "Kids", 2, "kids.demo", "0x00838f", 740, false},
      {1011, "Music Hits", "Music", 2, "music.demo", "0x00695c", 784, false},
      {1012, "Nature and Travel", "Nature", 2, "nature.demo", "0x4e342e", 831, false},
  };
  return c;
}

struct FileEntry {
  int id;
  const char* name;
  const char* colour;
  int seconds;
  // Has to equal one of the category ids that install_catalogue publishes, 10 or 11. Rows that
  // leave it out fall into the first, Films.
  const char* category = "10";
};

// "The Long Night" is long enough to be left part-watched and resumed (the last minute counts as
// watched); the last two are in the second category.
const std::vector<FileEntry>& films() {
  static const std::vector<FileEntry> f = {
      {2002, "Summer Road", "0xef6c00", 12},
      {2001, "The Long Night", "0x37474f", 90},
      {2003, "Quiet Harbour", "0x0277bd", 12, "11"},
      {2004, "Iron Valley", "0x5d4037", 12, "11"},
  };
  return f;
}

// The film whose details carry a backdrop, a trailer, an age rating and its credits.
constexpr int kFeatureFilmId = 2001;
std::string backdrop_name(int id) { return "backdrop-" + std::to_string(id) + ".png"; }

// Shares the poster-ID.png naming with the films, so it must differ from every film id or the two
// would use one poster.
constexpr int kSeriesId = 4001;
constexpr const char* kSeriesName = "Harbour Lights";

struct EpisodeEntry {
  // Episode files lie in the same vod folder as the films, so an id must be unique across both
  // tables.
  int id;
  int season;
  int number;
  const char* title;
};

const std::vector<EpisodeEntry>& episodes() {
  static const std::vector<EpisodeEntry> e = {
      {3001, 1, 1, "The Lighthouse"}, {3002, 1, 2, "Low Tide"},      {3003, 1, 3, "Fog Bank"},
      {3004, 2, 1, "New Keeper"},     {3005, 2, 2, "Storm Warning"},
  };
  return e;
}

// Works on one character at a time, so the ampersands it inserts are not escaped again: "A & B"
// becomes "A &amp; B". Apostrophes pass unchanged, which is enough because the guide puts its
// attributes in double quotes.
std::string xml_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Formats in UTC, which is what makes the literal +0000 offset true whatever the local zone is:
// 1700000000 gives "20231114221320 +0000".
std::string xmltv_time(int64_t seconds) {
  const auto t = static_cast<time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S +0000", &tm);
  return buf;
}

int64_t local_midnight(int64_t now_seconds) {
  const auto t = static_cast<time_t>(now_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // Lets mktime work out whether summer time holds at midnight. On a day when the clocks change,
  // the flag that localtime_r set for the current hour may be wrong for midnight and would shift
  // the result by an hour.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

fs::path live_dir(const fs::path& media, int id) { return media / "live" / std::to_string(id); }
fs::path vod_file(const fs::path& media, int id) { return media / "vod" / (std::to_string(id) + ".mp4"); }
std::string logo_name(int id) { return "logo-" + std::to_string(id) + ".png"; }
std::string poster_name(int id) { return "poster-" + std::to_string(id) + ".png"; }

// The digits before the extension of a stream's last path segment ("1001.ts" gives "1001").
std::string stream_id(std::string_view segment) { return std::string(segment.substr(0, segment.find('.'))); }

// Accepts plain digits only; an empty string, a sign or a space gives nullopt. The limit of six
// characters keeps the sum at 999999 or less, so the int cannot overflow. Leading zeros are
// allowed: "060" gives 60.
std::optional<int> small_number(std::string_view s) {
  if (s.empty() || s.size() > 6) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

// Works in two phases: it first collects a job for each missing file, then runs the jobs on a
// small pool of threads. A file's existence is the only test, so a changed label, colour or frame
// rate shows up only once the old file is gone. With nothing missing it returns before calling
// announce or touching the folder.
std::expected<void, std::string> make_media(const fs::path& media, const std::function<void(size_t)>& announce,
                                            int frame_rate) {
  std::vector<std::function<std::expected<void, std::string>()>> jobs;
  for (const auto& c : channels()) {
    const ClipStyle style{
        .label = c.name, .colour = c.colour, .tone_hz = c.tone_hz, .seconds = 6, .frame_rate = frame_rate};
    if (!fs::exists(live_dir(media, c.id) / "clip.ts")) {
      // The directory and style are captured by value because the job runs after this loop
      // iteration's variables have gone.
      jobs.push_back([dir = live_dir(media, c.id), style] { return test::make_live_clip(dir, style); });
    }
    if (!fs::exists(media / "images" / logo_name(c.id))) {
      ClipStyle logo = style;
      logo.label = c.logo_text;
      logo.width = 160;
      logo.height = 120;
      jobs.push_back([file = media / "images" / logo_name(c.id), logo] { return test::make_picture(file, logo); });
    }
  }
  auto add_file = [&](int id, const std::string& label, const char* colour, int seconds) {
    if (!fs::exists(vod_file(media, id))) {
      const ClipStyle style{
          .label = label, .colour = colour, .tone_hz = 330, .seconds = seconds, .frame_rate = frame_rate};
      jobs.push_back([file = vod_file(media, id), style] { return test::make_file_clip(file, style); });
    }
  };
  auto add_poster = [&](int id, const std::string& label, const char* colour) {
    if (!fs::exists(media / "images" / poster_name(id))) {
      const ClipStyle style{.label = label, .colour = colour, .width = 200, .height = 300};
      jobs.push_back([file = media / "images" / poster_name(id), style] { return test::make_picture(file, style); });
    }
  };
  for (const auto& f : films()) {
    add_file(f.id, f.name, f.colour, f.seconds);
    // The poster shows only the last word of the title: "The Long Night" gives "Night". A title
    // without a space is kept whole, because npos + 1 wraps round to 0.
    add_poster(f.id, std::string(f.name).substr(std::string(f.name).rfind(' ') + 1), f.colour);
  }
  for (const auto& e : episodes()) {
    add_file(e.id, "S" + std::to_string(e.season) + " E" + std::to_string(e.number) + " " + e.title, "0x00897b", 9);
  }
  add_poster(kSeriesId, "Harbour", "0x00897b");
  if (!fs::exists(media / "images" / backdrop_name(kFeatureFilmId))) {
    const ClipStyle style{.label = "Night", .colour = "0x4a2a6a", .width = 960, .height = 540};
    jobs.push_back(
        [file = media / "images" / backdrop_name(kFeatureFilmId), style] { return test::make_picture(file, style); });
  }
  if (jobs.empty()) return {};
  announce(jobs.size());

  std::error_code ec;
  for (const char* sub : {"live", "vod", "images"}) fs::create_directories(media / sub, ec);
  if (ec) return std::unexpected("cannot create " + media.string() + ": " + ec.message());
  // Hands every job index to exactly one worker. The job list no longer changes once the threads
  // start, so they read it without the lock.
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::optional<std::string> failure;
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      // Runs outside the lock, so that the jobs overlap; the mutex covers just the recording of
      // the result. A failure does not stop the other jobs, and only the first one recorded is
      // reported.
      auto made = jobs[i]();
      std::lock_guard lock(mutex);
      if (!made && !failure) failure = made.error();
    }
  };
  // hardware_concurrency() may return 0 when the count is unknown, which the clamp turns into one
  // thread; a machine with 16 gets four.
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::vector<std::thread> pool;
  for (size_t t = 0; t < threads; ++t) pool.emplace_back(work);
  // All workers must have ended before failure is read without the lock below, and before the
  // locals they hold by reference go out of scope.
  for (auto& t : pool) t.join();
  if (failure) return std::unexpected(*failure);
  return {};
}

std::string demo_guide(int64_t now_seconds, const std::string& base_url) {
  // From yesterday: just after midnight the three hours before now, and their archive, are yesterday's.
  const int64_t from = local_midnight(now_seconds) - 86400;
  const int64_t to = from + 3 * 86400;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"KORVANTE demo provider\">\n";
  for (const auto& c : channels()) {
    xml += "  <channel id=\"" + xml_escape(c.guide_id) + "\"><display-name>" + xml_escape(c.name) +
           "</display-name><icon src=\"" + xml_escape(base_url + "/images/" + logo_name(c.id)) + "\"/></channel>\n";
  }
  size_t channel_index = 0;
  // A second pass over the channels, because XMLTV places all channel elements ahead of the
  // programmes.
  for (const auto& c : channels()) {
    const Group& g = groups()[static_cast<size_t>(c.group)];
    size_t slot = 0;
    // The slots follow each other without gaps: over the three days a 30-minute group gives 144
    // programmes per channel and a 90-minute group 48.
    for (int64_t start = from; start < to; start += g.slot_minutes * 60, ++slot) {
      // Adding the channel's position keeps neighbours in a group from showing the same title at
      // once: in the first slot channel 0 has "Morning Headlines" and channel 1 "World Report".
      // The remainder starts the titles over when they run out.
      const char* title = g.titles[(slot + channel_index) % g.titles.size()];
      xml += "  <programme start=\"" + xmltv_time(start) + "\" stop=\"" + xmltv_time(start + g.slot_minutes * 60) +
             "\" channel=\"" + xml_escape(c.guide_id) + "\"><title>" + xml_escape(title) + "</title><desc>" +
             xml_escape(std::string(title) + " on " + c.name + ", a programme of the demo provider.") +
             "</desc><category>" + xml_escape(g.name) + "</category></programme>\n";
    }
    ++channel_index;
  }
  return xml + "</tv>\n";
}

// Registers the images first, then the live, film and series lists, and last the guide and media
// callbacks. A channel that cannot be opened ends it with that error before any list is set, so
// the panel should not be used after a failure.
std::expected<void, std::string> install_catalogue(test::FakeXtreamPanel& panel, const fs::path& media) {
  const std::string base = panel.base_url();
  auto image_url = [&](const std::string& name) { return base + "/images/" + name; };
  // The images folder must exist, as this form of the iterator throws when it cannot open it.
  for (const auto& entry : fs::directory_iterator(media / "images")) {
    if (entry.path().extension() != ".png") continue;
    panel.server().route("/images/" + entry.path().filename().string(), Reply::from_file(entry.path(), "image/png"));
  }

  // Shared with the media callback at the end, whose copy of the pointer keeps the opened channels
  // alive after this function returns.
  auto live = std::make_shared<std::map<std::string, std::shared_ptr<const test::LiveChannel>>>();
  std::set<std::string> archive;
  json categories = json::array();
  for (const auto& g : groups())
    categories.push_back({{"category_id", g.id}, {"category_name", g.name}, {"parent_id", 0}});
  json streams = json::array();
  int num = 1;
  for (const auto& c : channels()) {
    auto opened = test::LiveChannel::open(live_dir(media, c.id));
    if (!opened) return std::unexpected(opened.error());
    (*live)[std::to_string(c.id)] = *opened;
    if (c.archive) archive.insert(std::to_string(c.id));
    streams.push_back({{"num", num++},
                       {"name", c.name},
                       {"stream_type", "live"},
                       {"stream_id", c.id},
                       {"stream_icon", image_url(logo_name(c.id))},
                       {"epg_channel_id", c.guide_id},
                       {"added", "1700000000"},
                       {"category_id", groups()[static_cast<size_t>(c.group)].id},
                       {"custom_sid", ""},
                       {"tv_archive", c.archive ? 1 : 0},
                       {"direct_source", ""},
                       {"tv_archive_duration", c.archive ? "3" : "0"}});
  }
  panel.set_list("get_live_categories", categories);
  panel.set_list("get_live_streams", streams);

  std::map<std::string, fs::path> film_files;
  std::map<std::string, fs::path> episode_files;
  json vod_categories = json::array({{{"category_id", "10"}, {"category_name", "Films"}, {"parent_id", 0}},
                                     {{"category_id", "11"}, {"category_name", "Classics"}, {"parent_id", 0}}});
  json vod = json::array();
  // Years follow the table position: "Summer Road" gets 2018, "The Long Night" 2019, and the last
  // film 2021. The year is part of the published name, so reordering the table renames films.
  int year = 2018;
  int film_num = 1;
  for (const auto& f : films()) {
    film_files[std::to_string(f.id)] = vod_file(media, f.id);
    const std::string name = std::string(f.name) + " (" + std::to_string(year) + ")";
    // The rating comes from the id and stays between 6.5 and 9.5: 2001 % 4 is 1, which gives
    // "7.5". The details below repeat the expression, so change both together. The added time
    // grows with the id, so sorting by it gives a different order from the table, where 2002 comes
    // before 2001.
    vod.push_back({{"num", film_num++},
                   {"name", name},
                   {"stream_type", "movie"},
                   {"stream_id", f.id},
                   {"stream_icon", image_url(poster_name(f.id))},
                   {"rating", std::to_string(6 + f.id % 4) + ".5"},
                   {"added", std::to_string(1700000000 + f.id)},
                   {"category_id", f.category},
                   {"container_extension", "mp4"},
                   {"year", std::to_string(year)}});
    json info = {{"movie_image", image_url(poster_name(f.id))},
                 {"plot", std::string(f.name) + " is a short film of the demo provider."},
                 {"genre", "Drama"},
                 {"duration_secs", f.seconds},
                 {"duration", "00:00:" + std::to_string(f.seconds)},
                 {"releasedate", std::to_string(year) + "-05-01"},
                 {"rating", std::to_string(6 + f.id % 4) + ".5"}};
    if (f.id == kFeatureFilmId) {
      info["backdrop_path"] = json::array({image_url(backdrop_name(f.id))});
      info["youtube_trailer"] = "demo-trailer-1";
      info["mpaa_rating"] = "12";
      info["cast"] = "Mara Quell, Jon Ashby, Ilse Varga";
      info["director"] = "Tomas Reinholt";
      info["country"] = "Norway";
    }
    panel.set_vod_info(
        std::to_string(f.id),
        {{"info", info}, {"movie_data", {{"stream_id", f.id}, {"container_extension", "mp4"}, {"name", name}}}});
    ++year;
  }
  panel.set_list("get_vod_categories", vod_categories);
  panel.set_list("get_vod_streams", vod);

  json seasons = json::array();
  json by_season = json::object();
  for (const auto& e : episodes()) {
    episode_files[std::to_string(e.id)] = vod_file(media, e.id);
    const std::string season = std::to_string(e.season);
    // The first episode of a season creates both its entry in the seasons array and its list in
    // the episodes object, so the two name the same seasons. The object's keys are the season
    // numbers as text.
    if (!by_season.contains(season)) {
      seasons.push_back({{"season_number", e.season}, {"name", "Season " + season}});
      by_season[season] = json::array();
    }
    // The duration of 9 repeats the clip length that make_media uses for the episodes; the two
    // have to change together.
    by_season[season].push_back({{"id", std::to_string(e.id)},
                                 {"episode_num", e.number},
                                 {"season", e.season},
                                 {"title", e.title},
                                 {"container_extension", "mp4"},
                                 {"info", {{"duration_secs", 9}, {"plot", std::string(e.title) + "."}}}});
  }
  panel.set_list("get_series_categories",
                 json::array({{{"category_id", "20"}, {"category_name", "Series"}, {"parent_id", 0}}}));
  panel.set_list("get_series", json::array({{{"num", 1},
                                             {"name", kSeriesName},
                                             {"series_id", kSeriesId},
                                             {"cover", image_url(poster_name(kSeriesId))},
                                             {"plot", "A lighthouse keeper's family on a stormy coast."},
                                             {"genre", "Drama"},
                                             {"releaseDate", "2020-09-01"},
                                             {"rating", "7.9"},
                                             {"last_modified", "1700000000"},
                                             {"category_id", "20"}}}));
  panel.set_series_info(std::to_string(kSeriesId), {{"seasons", seasons},
                                                    {"info",
                                                     {{"name", kSeriesName},
                                                      {"plot", "A lighthouse keeper's family on a stormy coast."},
                                                      {"cover", image_url(poster_name(kSeriesId))},
                                                      {"episode_run_time", "1"},
                                                      {"rating", "7.9"}}},
                                                    {"episodes", by_season}});

  json server_info = {{"url", "127.0.0.1"}, {"port", std::to_string(panel.server().port())},
                      {"https_port", ""},   {"server_protocol", "http"},
                      {"rtmp_port", ""},    {"timezone", "UTC"},
                      {"timestamp_now", 0}, {"time_now", ""}};
  panel.set_server_info(server_info);
  // The guide is built when the callback runs, so it moves on to the new day after midnight. The
  // base URL is captured by value because the callback outlives this function.
  panel.set_guide([base] { return demo_guide(static_cast<int64_t>(std::time(nullptr)), base); });

  // Answers requests for clips, with rest holding the path parts after the account. The callback
  // owns copies of the lookup tables and returns nullopt for a wrong number of parts or an unknown
  // id.
  panel.set_media([live, archive, film_files, episode_files](const std::string& kind,
                                                             const std::vector<std::string>& rest,
                                                             const test::HttpRequest&) -> std::optional<Reply> {
    if (kind == "live" || kind == "timeshift") {
      // live/U/P/ID.ts (or .m3u8) and its segments live/U/P/ID/N.ts; timeshift/U/P/MINUTES/START/ID.ts likewise.
      const size_t skip = kind == "timeshift" ? 2 : 0;
      if (rest.size() != skip + 1 && rest.size() != skip + 2) return std::nullopt;
      const bool is_segment = rest.size() == skip + 2;
      // In a segment path the id is a folder name without an extension; in a playlist path it is
      // the last part and its extension must be cut off.
      const std::string id = is_segment ? rest[skip] : stream_id(rest[skip]);
      auto it = live->find(id);
      if (it == live->end()) return std::nullopt;
      if (is_segment) return it->second->segment_reply(rest[skip + 1]);
      // The prefix makes the segment addresses relative to the playlist: from live/U/P/1001.ts,
      // "1001/" leads to live/U/P/1001/N.ts, which comes back here as a segment.
      if (kind == "live") return test::LiveChannel::playlist_reply(it->second->playlist(id + "/"));
      const auto minutes = small_number(rest[0]);
      if (!archive.contains(id) || !minutes || *minutes == 0) return std::nullopt;
      // Minutes become seconds, with a ceiling of six hours: 60 asks for 3600 seconds, while 600
      // is cut to 360 and asks for 21600.
      return test::LiveChannel::playlist_reply(it->second->recording(std::min(*minutes, 360) * 60.0, id + "/"));
    }
    // Any kind other than movie that gets this far is looked up among the episodes.
    const auto& files = kind == "movie" ? film_files : episode_files;
    if (rest.size() != 1) return std::nullopt;
    // The extension is dropped before the lookup, so 2001.mp4 and 2001.mkv both find the same MP4
    // file.
    auto it = files.find(stream_id(rest[0]));
    if (it == files.end()) return std::nullopt;
    return Reply::from_file(it->second, "video/mp4");
  });
  return {};
}

}  // namespace kr::demo

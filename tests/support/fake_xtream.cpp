/*
 * Plays an Xtream panel for tests: it answers the JSON API, the M3U playlist, the XMLTV guide and
 * the stream paths from a catalogue held in memory or in files. The constructor fills in an
 * account and a small sample catalogue, then hooks its handlers into the HTTP server. Setters may
 * be called while requests are running, so setters and handlers share their state under mutex_. An
 * API request is logged, passed through the configured refusals, compared with the expected query,
 * checked for credentials and only then answered. A wrong parameter list or encoding does not
 * change the answer; it is noted for the test to read through problems().
 */
#include "support/fake_xtream.h"

#include <fstream>
#include <utility>

namespace kr::test {

using nlohmann::json;

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for other characters, so decode() can test
// and convert with the same call.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding as a panel's PHP does it for path segments ("+" stays).
std::string decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A percent sign counts as an escape only with two hex digits after it: "%41" becomes "A",
    // while "100%" and "%zz" are copied as they stand. The bound on i + 2 keeps both look-aheads
    // inside the view.
    if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Keeps empty pieces: "a&&b" gives "a", "" and "b", and an empty input gives one empty piece. The
// pieces are views into the input, which has to outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const size_t at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

// Stricter than xtream_query_encode: "!", "*", "(" and ")" are escaped here too. Used for the
// credentials in playlist URLs, which stream() decodes again.
std::string path_encode(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    // The cast keeps bytes above 127 positive, so the shift by 4 yields an index from 0 to 15 into
    // kHex.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(ch);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The text of a member as a panel compares it: numbers by their decimal form.
std::string member_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  // The integer 2 gives "2", so a category_id sent as 2 matches one sent as "2". Null and the
  // remaining types give an empty string, which get_php and xmltv_php take as a missing id.
  if (v.is_number()) return v.dump();
  return {};
}

// dump() throws on a string that is not valid UTF-8, so a list with such bytes has to be set as
// text or as a file, which bypass this.
Reply json_reply(const json& v) { return Reply::text(v.dump(), "application/json"); }

// The parameters of each action in the order they must arrive; the empty action is the login.
// player_api also uses this table to tell known actions from unknown ones.
const std::map<std::string, std::vector<std::string>>& expected_keys() {
  static const std::map<std::string, std::vector<std::string>> keys = {
      {"", {"username", "password"}},
      {"get_live_categories", {"username", "password", "action"}},
      {"get_live_streams", {"username", "password", "action"}},
      {"get_vod_categories", {"username", "password", "action"}},
      {"get_vod_streams", {"username", "password", "action"}},
      {"get_series_categories", {"username", "password", "action"}},
      {"get_series", {"username", "password", "action"}},
      {"get_vod_info", {"username", "password", "action", "vod_id"}},
      {"get_series_info", {"username", "password", "action", "series_id"}},
  };
  return keys;
}

}  // namespace

// The one spelling check_query accepts. Letters, digits and "-._~!*()" stay, and other bytes
// become upper-case escapes: a space is "%20" and a plus sign "%2B".
std::string xtream_query_encode(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-._~!*()").find(ch) != std::string_view::npos) {
      out.push_back(ch);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

FakeXtreamPanel::FakeXtreamPanel(std::string username, std::string password, uint16_t port)
    : username_(std::move(username)), password_(std::move(password)), server_(port) {
  user_info_ = {{"username", username_},
                {"password", password_},
                {"message", "Welcome"},
                {"auth", 1},
                {"status", "Active"},
                {"exp_date", "1893456000"},
                {"is_trial", "0"},
                {"active_cons", 0},
                {"created_at", "1600000000"},
                {"max_connections", "2"},
                {"allowed_output_formats", {"m3u8", "ts"}}};
  // The port can be read here because server_ was built in the initialiser list. The two clock
  // members agree: 1710014700 is 20:05 UTC, which is 21:05 in Berlin.
  server_info_ = {{"url", "127.0.0.1"},
                  {"port", std::to_string(server_.port())},
                  {"https_port", ""},
                  {"server_protocol", "http"},
                  {"rtmp_port", ""},
                  {"timezone", "Europe/Berlin"},
                  {"timestamp_now", 1710014700},
                  {"time_now", "2024-03-09 21:05:00"}};
  load_sample_catalogue();
  // The handlers are added last, so a request that reaches one finds the account and the catalogue
  // filled in.
  server_.route("/player_api.php", [this](const HttpRequest& r) { return player_api(r); });
  server_.route("/get.php", [this](const HttpRequest& r) { return get_php(r); });
  server_.route("/xmltv.php", [this](const HttpRequest& r) { return xmltv_php(r); });
  server_.fallback([this](const HttpRequest& r) { return stream(r); });
}

// The handlers capture this, so the server is stopped before the members they read are destroyed.
FakeXtreamPanel::~FakeXtreamPanel() { server_.stop(); }

void FakeXtreamPanel::set_list(const std::string& action, json answer) {
  std::lock_guard lock(mutex_);
  // Replaces the whole entry, so exactly one of JSON, text and file is set afterwards. player_api
  // relies on that when it falls through to the JSON form.
  lists_[action] = ListAnswer{std::move(answer), std::nullopt, std::nullopt};
}

void FakeXtreamPanel::set_list_text(const std::string& action, std::string text) {
  std::lock_guard lock(mutex_);
  // The text goes out unparsed, so it may be broken JSON. The playlist and the built-in guide read
  // only the JSON form, so a live list given as text or file leaves them without channels.
  lists_[action] = ListAnswer{std::nullopt, std::move(text), std::nullopt};
}

void FakeXtreamPanel::set_list_file(const std::string& action, std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  // Only the path is stored here; the file has to stay in place for as long as requests may ask
  // for the list.
  lists_[action] = ListAnswer{std::nullopt, std::nullopt, std::move(file)};
}

void FakeXtreamPanel::set_vod_info(const std::string& vod_id, json answer) {
  std::lock_guard lock(mutex_);
  vod_info_[vod_id] = std::move(answer);
}

void FakeXtreamPanel::set_series_info(const std::string& series_id, json answer) {
  std::lock_guard lock(mutex_);
  series_info_[series_id] = std::move(answer);
}

void FakeXtreamPanel::set_user_info(json user_info) {
  std::lock_guard lock(mutex_);
  user_info_ = std::move(user_info);
}

void FakeXtreamPanel::set_server_info(json server_info) {
  std::lock_guard lock(mutex_);
  server_info_ = std::move(server_info);
}

void FakeXtreamPanel::set_media(MediaHandler handler) {
  std::lock_guard lock(mutex_);
  // While a handler is set it answers the four stream kinds in place of the short echo text; an
  // empty one brings the echo back.
  media_ = std::move(handler);
}

void FakeXtreamPanel::set_guide(std::function<std::string()> make) {
  std::lock_guard lock(mutex_);
  guide_ = std::move(make);
}

void FakeXtreamPanel::set_refusal(Refusal refusal) {
  std::lock_guard lock(mutex_);
  refusal_ = refusal;
}

void FakeXtreamPanel::set_expired(bool on) {
  std::lock_guard lock(mutex_);
  expired_ = on;
}

void FakeXtreamPanel::set_html_page(std::optional<std::string> html) {
  std::lock_guard lock(mutex_);
  // A set page replaces the answer to each player_api request, ahead of refusals and credentials;
  // nullopt restores normal answers.
  html_ = std::move(html);
}

void FakeXtreamPanel::set_action_reply(const std::string& action, std::optional<Reply> reply) {
  std::lock_guard lock(mutex_);
  // A reply set here stands in for one action until nullopt removes it. The key "" overrides the
  // login answer.
  if (reply) {
    action_replies_[action] = std::move(*reply);
  } else {
    action_replies_.erase(action);
  }
}

void FakeXtreamPanel::set_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  delay_ = delay;
}

void FakeXtreamPanel::set_break_after(std::optional<uint64_t> bytes) {
  std::lock_guard lock(mutex_);
  break_after_ = bytes;
}

std::vector<std::string> FakeXtreamPanel::actions() const {
  // Returns a copy made under the lock, so the test can walk it while requests keep adding to the
  // original.
  std::lock_guard lock(mutex_);
  return actions_;
}

std::vector<std::string> FakeXtreamPanel::problems() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

void FakeXtreamPanel::clear_log() {
  // Empties only the two logs; the catalogue, refusals and overrides stay as set.
  std::lock_guard lock(mutex_);
  actions_.clear();
  problems_.clear();
}

// Takes no lock itself: the caller must already hold mutex_, as player_api does for itself and for
// check_query.
void FakeXtreamPanel::problem(std::string text) { problems_.push_back(std::move(text)); }

// Replaces the lists and the info answers but leaves the account, refusals and action overrides
// alone. It locks mutex_ itself, so the caller must not hold it.
void FakeXtreamPanel::load_sample_catalogue() {
  std::lock_guard lock(mutex_);
  lists_.clear();
  vod_info_.clear();
  series_info_.clear();
  lists_["get_live_categories"].json = json::parse(R"J([
    {"category_id":"1","category_name":"News","parent_id":0},
    {"category_id":2,"category_name":"Sport","parent_id":0}])J");
  // The entries differ in form on purpose of coverage: ids as number or string, null and missing
  // members, channel 103 in the unlisted category 9, and one entry with an empty stream_id that
  // the playlist leaves out.
  lists_["get_live_streams"].json = json::parse(R"J([
    {"num":1,"name":"BBC One HD","stream_type":"live","stream_id":101,"stream_icon":"http://logos.test/bbc1.png",
     "epg_channel_id":"bbc1.uk","added":"1600000000","category_id":"1","custom_sid":"","tv_archive":1,
     "direct_source":"","tv_archive_duration":"3"},
    {"num":"2","name":" Sky Sports ","stream_type":"live","stream_id":"102","stream_icon":"","epg_channel_id":null,
     "category_id":2,"tv_archive":0,"tv_archive_duration":0},
    {"num":null,"name":"","stream_id":"103","category_id":"9","tv_archive":"1","tv_archive_duration":"7"},
    {"name":"No id","stream_id":""},
    {"num":4,"name":"Arte","stream_id":104,"category_id":"1","epg_channel_id":"arte.fr"}])J");
  lists_["get_vod_categories"].json = json::parse(R"J([
    {"category_id":"10","category_name":" Action ","parent_id":0},
    {"category_id":11,"category_name":"Kids","parent_id":0}])J");
  // The last two films are minimal: 203 has nothing but its id, and "Broken" has no id at all.
  lists_["get_vod_streams"].json = json::parse(R"J([
    {"num":1,"name":"Heat (1995)","stream_type":"movie","stream_id":201,"stream_icon":"http://posters.test/heat.jpg",
     "rating":"7.8","rating_5based":3.9,"added":"1650000000","category_id":"10","container_extension":"mkv",
     "custom_sid":null,"direct_source":""},
    {"num":2,"name":"Cars","stream_id":"202","rating":8,"year":"2006","category_id":11,"container_extension":"",
     "plot":" Fast cars. "},
    {"stream_id":203},
    {"name":"Broken"}])J");
  lists_["get_series_categories"].json = json::parse(R"J([
    {"category_id":"20","category_name":"Drama","parent_id":0},
    {"category_id":"21","category_name":"Comedy","parent_id":0}])J");
  // Dates come under two names, releaseDate and release_date, and may be null. Series 302 has no
  // entry in series_info_, so asking for it gives the answer for an unknown id.
  lists_["get_series"].json = json::parse(R"J([
    {"num":1,"name":"The Office (US)","series_id":301,"cover":"http://posters.test/office.jpg","plot":"","cast":"",
     "rating":"8.9","releaseDate":"2005-03-24","last_modified":"1700000000","category_id":"21","backdrop_path":[]},
    {"num":2,"name":"Office Space","series_id":"302","cover":"","rating":"0","release_date":"1999","category_id":"21",
     "plot":"Cubicles."},
    {"num":3,"name":"Dark","series_id":303,"category_id":20,"releaseDate":null,"rating_5based":"4.5",
     "plot":"Time travel.","cast":"L. Baumann","backdrop_path":["http://b.test/dark.jpg"]}])J");
  // Episodes here are an object keyed by season, with season 2 before season 1, so a reader cannot
  // count on the order. The empty info of episode 3013 is an array, as PHP encodes an empty array.
  series_info_["301"] = json::parse(R"J({
    "seasons":[{"season_number":1,"name":"Season 1"}],
    "info":{"name":"The Office (US)","plot":"Paper company.","cast":"Steve Carell",
            "backdrop_path":["https://b.test/office.jpg"],"episode_run_time":"22","rating":"8.9"},
    "episodes":{
      "2":[{"id":"3012","episode_num":1,"title":"Season 2 opener","container_extension":"mp4",
            "info":{"duration_secs":1320,"plot":"Back.","movie_image":"http://i.test/3012.jpg"}}],
      "1":[{"id":"3011","episode_num":"1","title":"Pilot","container_extension":"mkv","info":{"duration_secs":"1380"}},
           {"id":3013,"episode_num":2,"season":1,"title":"","info":[]}]}})J");
  // The other shape of episodes: an array with one inner array per season and no season number in
  // the items.
  series_info_["303"] = json::parse(R"J({
    "info":{"plot":"Time travel.","releaseDate":"2017-12-01"},
    "episodes":[[{"id":"3031","episode_num":1,"title":"Secrets"}],[{"id":"3032","episode_num":1}]]})J");
  vod_info_["201"] = json::parse(R"J({
    "info":{"movie_image":"http://posters.test/heat.jpg","plot":"","description":"Crime.","duration":"02:50:00",
            "rating":"7.8","age":"0","mpaa_rating":"R","youtube_trailer":"trailer1","genre":"Crime"},
    "movie_data":{"stream_id":201,"container_extension":"mkv"}})J");
  // A film without details: info is an empty array where film 201 has an object.
  vod_info_["202"] = json::parse(R"J({"info":[],"movie_data":{"stream_id":"202"}})J");
}

// Builds the channel from i alone, so the same index gives the same channel. For i = 0 that is id
// 1, "Channel 1 HD", no guide id, category "1" and an archive of "3". categories must not be 0,
// since it is a divisor.
json FakeXtreamPanel::generated_channel(size_t i, size_t categories) {
  const size_t id = i + 1;
  json ch = {{"num", id},
             {"name", "Channel " + std::to_string(id) + (i % 3 == 0 ? " HD" : "")},
             {"stream_type", "live"},
             {"stream_icon", "http://logos.test/ch/" + std::to_string(id) + ".png"},
             {"epg_channel_id", i % 4 == 0 ? json(nullptr) : json("ch" + std::to_string(id) + ".test")},
             {"added", std::to_string(1600000000 + i)},
             {"category_id", std::to_string(1 + i % categories)},
             {"custom_sid", ""},
             {"tv_archive", i % 5 == 0 ? 1 : 0},
             {"direct_source", ""},
             {"tv_archive_duration", i % 5 == 0 ? "3" : "0"}};
  // Ids alternate between number and string: index 0 gives 1 and index 1 gives "2", so a client
  // has to read both forms.
  ch["stream_id"] = i % 2 == 0 ? json(id) : json(std::to_string(id));
  return ch;
}

// Ids start at 1000000 and categories at 100, matching the film categories of
// load_generated_catalogue. Index 0 is "Film 1 (1950)" with an empty rating; the years run to 2019
// and start again at index 70.
json FakeXtreamPanel::generated_film(size_t i, size_t categories) {
  const size_t id = 1000000 + i;
  const std::string n = std::to_string(i + 1);
  return {{"num", i + 1},
          {"name", "Film " + n + " (" + std::to_string(1950 + i % 70) + ")"},
          {"stream_type", "movie"},
          {"stream_id", i % 2 == 0 ? json(id) : json(std::to_string(id))},
          {"stream_icon", "https://posters.test/t/p/w600_and_h900_bestv2/film" + n + ".jpg"},
          {"rating", i % 7 == 0 ? json("") : json(std::to_string(5 + i % 5) + ".4")},
          {"rating_5based", 2.7},
          {"added", std::to_string(1600000000 + i * 7)},
          {"is_adult", "0"},
          {"category_id", std::to_string(100 + i % categories)},
          {"category_ids", {100 + i % categories}},
          {"container_extension", i % 3 == 0 ? "mkv" : "mp4"},
          {"custom_sid", nullptr},
          {"direct_source", ""},
          {"trailer", ""},
          {"plot", "A generated film number " + n +
                       " about a detective who finds that the city keeps its secrets in plain sight, told over one "
                       "long night with music, rain and a great deal of talking in cars."}};
}

// Ids start at 5000000 and categories at 200. As with the other generators, even indexes carry the
// id as a number and odd ones as a string.
json FakeXtreamPanel::generated_series(size_t i, size_t categories) {
  const std::string n = std::to_string(i + 1);
  return {{"num", i + 1},
          {"name", "Series " + n},
          {"series_id", i % 2 == 0 ? json(5000000 + i) : json(std::to_string(5000000 + i))},
          {"cover", "https://posters.test/t/p/w600_and_h900_bestv2/series" + n + ".jpg"},
          {"plot", "A generated series number " + n + " about a family and its business."},
          {"cast", "A. Actor, B. Actor"},
          {"director", ""},
          {"genre", "Drama"},
          {"releaseDate", std::to_string(1990 + i % 30) + "-01-01"},
          {"last_modified", std::to_string(1650000000 + i)},
          {"rating", std::to_string(6 + i % 4)},
          {"rating_5based", 3.5},
          {"backdrop_path", {"https://posters.test/t/p/w1280/backdrop" + n + ".jpg"}},
          {"youtube_trailer", ""},
          {"episode_run_time", "45"},
          {"category_id", std::to_string(200 + i % categories)}};
}

void FakeXtreamPanel::load_generated_catalogue(const std::filesystem::path& dir, size_t channels, size_t films,
                                               size_t series) {
  std::filesystem::create_directories(dir);
  // The generators wrap their category numbers at this count, so each generated item belongs to a
  // listed category: films use 100 to 139 and series 200 to 239.
  constexpr size_t kCategories = 40;
  auto categories = [&](size_t first, const char* word) {
    json list = json::array();
    for (size_t c = 0; c < kCategories; ++c) {
      list.push_back({{"category_id", std::to_string(first + c)},
                      {"category_name", std::string(word) + " " + std::to_string(c + 1)},
                      {"parent_id", 0}});
    }
    return list;
  };
  // Written element by element: the answers are far too large to build as one document.
  auto write = [&](const std::string& name, size_t count, json (*make)(size_t, size_t)) {
    const auto file = dir / name;
    // The stream is local and closes when the lambda returns, so the file is finished before
    // lists_ points to it. A count of 0 leaves "[]", which is still a valid list.
    std::ofstream out(file, std::ios::binary);
    out << '[';
    for (size_t i = 0; i < count; ++i) {
      if (i) out << ',';
      out << make(i, kCategories).dump();
    }
    out << ']';
    return file;
  };
  const auto live = write("live_streams.json", channels, generated_channel);
  const auto vod = write("vod_streams.json", films, generated_film);
  const auto shows = write("series.json", series, generated_series);
  // Locked only after the files are written, so requests can be answered from the previous
  // catalogue meanwhile; the switch to the new one then happens in one step.
  std::lock_guard lock(mutex_);
  lists_.clear();
  vod_info_.clear();
  series_info_.clear();
  json live_categories = json::array();
  // Live categories start at 1, as generated_channel numbers them, and carry no parent_id, unlike
  // those from the lambda above.
  for (size_t c = 0; c < kCategories; ++c) {
    live_categories.push_back(
        {{"category_id", std::to_string(1 + c)}, {"category_name", "Live " + std::to_string(c + 1)}});
  }
  lists_["get_live_categories"].json = std::move(live_categories);
  lists_["get_vod_categories"].json = categories(100, "Films");
  lists_["get_series_categories"].json = categories(200, "Series");
  // Clearing lists_ made these entries new, so only file is set and player_api sends the file
  // instead of looking for JSON.
  lists_["get_live_streams"].file = live;
  lists_["get_vod_streams"].file = vod;
  lists_["get_series"].file = shows;
}

json FakeXtreamPanel::login_answer() const {
  if (refusal_ == Refusal::AuthZero) return {{"user_info", {{"auth", 0}}}};
  // Works on a copy, so set_expired(false) brings the stored account back unchanged. With expiry
  // on, the stored user info has to be an object, because its members are written by name.
  json user = user_info_;
  if (expired_) {
    user["status"] = "Expired";
    // Lies before the panel's own timestamp_now of 1710014700, so the date agrees with the status.
    user["exp_date"] = "1500000000";
  }
  return {{"user_info", user}, {"server_info", server_info_}};
}

// Compares the raw query with the expected keys, including their order, and notes each difference
// through problem(). The caller must hold mutex_.
void FakeXtreamPanel::check_query(const HttpRequest& req, const std::vector<std::string>& keys) {
  const auto pieces = split(req.query, '&');
  std::vector<std::string> got;
  for (std::string_view piece : pieces) {
    const size_t eq = piece.find('=');
    const std::string key = decode(piece.substr(0, eq));
    // Added before the value is looked at, so a key without "=" still counts in the comparison of
    // order below.
    got.push_back(key);
    if (eq == std::string_view::npos) {
      problem("parameter without a value: " + std::string(piece));
      continue;
    }
    const std::string value = decode(piece.substr(eq + 1));
    // Decoding and encoding again must give back the same bytes. "a+b" fails because the plus sign
    // returns as "%2B", and "%2b" fails because the escape returns in upper case.
    if (xtream_query_encode(key) + "=" + xtream_query_encode(value) != piece) {
      problem("parameter " + key + " is not encoded as expected: " + std::string(piece));
    }
  }
  // Vector comparison, so a missing, extra, repeated or misplaced parameter is reported with both
  // lists.
  if (got != keys) {
    std::string want;
    for (const auto& k : keys) want += (want.empty() ? "" : ",") + k;
    std::string have;
    for (const auto& k : got) have += (have.empty() ? "" : ",") + k;
    problem("parameters " + have + " where a panel expects " + want);
  }
}

// Serves the playlist and guide routes; player_api compares its own decoded map, and stream() the
// path segments.
bool FakeXtreamPanel::credentials_ok(const HttpRequest& req) const {
  return req.param("username") == username_ && req.param("password") == password_;
}

// Puts the configured delay and cut-off on a reply. Where neither is set, the reply keeps its own
// values, so one given to set_action_reply can bring its own delay. Reads shared members, so
// mutex_ must be held.
Reply FakeXtreamPanel::finish(Reply reply) const {
  if (delay_.count() > 0) reply.head_delay = delay_;
  if (break_after_) reply.close_after = break_after_;
  return reply;
}

Reply FakeXtreamPanel::player_api(const HttpRequest& req) {
  std::lock_guard lock(mutex_);
  // Parameters decoded the PHP way except "+": a client must encode a plus sign.
  std::map<std::string, std::string> params;
  for (std::string_view piece : split(req.query, '&')) {
    const size_t eq = piece.find('=');
    // emplace keeps the first of two equal names; check_query sees both and reports the repeat.
    // Pieces without "=" are left out of the map.
    if (eq != std::string_view::npos) params.emplace(decode(piece.substr(0, eq)), decode(piece.substr(eq + 1)));
  }
  const std::string action = params.contains("action") ? params["action"] : "";
  // Logged before anything can refuse the request, so actions() also shows refused and unknown
  // calls; a login appears as an empty string.
  actions_.push_back(action);

  // The page and the two status refusals return before the query is checked, so such requests add
  // nothing to problems().
  if (html_) return finish(Reply::text(*html_, "text/html; charset=utf-8"));
  if (refusal_ == Refusal::Status401) return finish(Reply::status_only(401, "Unauthorized"));
  if (refusal_ == Refusal::Status403) return finish(Reply::status_only(403, "Forbidden"));

  auto keys_it = expected_keys().find(action);
  if (keys_it == expected_keys().end()) {
    problem("unknown action: " + action);
    return finish(json_reply(json::array()));
  }
  std::vector<std::string> keys = keys_it->second;
  // Only get_series may carry this optional filter, and only as the last parameter, because
  // check_query compares the order.
  if (action == "get_series" && params.contains("category_id")) keys.push_back("category_id");
  check_query(req, keys);

  // Wrong credentials give a JSON answer with auth 0, not an HTTP error. This comes after
  // check_query, so a badly formed query is noted even when the login fails.
  if (params["username"] != username_ || params["password"] != password_ || refusal_ == Refusal::AuthZero) {
    return finish(json_reply({{"user_info", {{"auth", 0}}}}));
  }
  // Overrides apply only to known actions with the right credentials; the checks above have
  // already returned for other requests.
  if (auto it = action_replies_.find(action); it != action_replies_.end()) return finish(it->second);
  if (action.empty()) return finish(json_reply(login_answer()));
  if (action == "get_vod_info" || action == "get_series_info") {
    const auto& infos = action == "get_vod_info" ? vod_info_ : series_info_;
    const std::string id = params[action == "get_vod_info" ? "vod_id" : "series_id"];
    auto it = infos.find(id);
    // Panels answer an unknown id with empty members, not an error.
    return finish(json_reply(it != infos.end() ? it->second : json{{"info", json::array()}}));
  }
  auto it = lists_.find(action);
  if (it == lists_.end()) return finish(json_reply(json::array()));
  const ListAnswer& list = it->second;
  if (list.file) return finish(Reply::from_file(*list.file, "application/json"));
  if (list.text) return finish(Reply::text(*list.text, "application/json"));
  // Only a JSON list is filtered; text and files were sent whole above. In the sample, category 21
  // gives series 301 and 302, and category 20 gives 303, whose category_id is a number and matches
  // through member_text.
  if (action == "get_series" && params.contains("category_id") && list.json->is_array()) {
    json filtered = json::array();
    for (const auto& e : *list.json) {
      if (e.is_object() && e.contains("category_id") && member_text(e["category_id"]) == params["category_id"]) {
        filtered.push_back(e);
      }
    }
    return finish(json_reply(filtered));
  }
  // Neither file nor text is set at this point, so the entry holds JSON.
  return finish(json_reply(*list.json));
}

Reply FakeXtreamPanel::get_php(const HttpRequest& req) {
  std::lock_guard lock(mutex_);
  if (refusal_ == Refusal::Status401 || refusal_ == Refusal::Status403 || !credentials_ok(req)) {
    return finish(Reply::status_only(refusal_ == Refusal::Status403 ? 403 : 401, "Unauthorized"));
  }
  std::string m3u = "#EXTM3U\n";
  auto it = lists_.find("get_live_streams");
  // Without a live list in JSON form the playlist is just its header line.
  if (it != lists_.end() && it->second.json && it->second.json->is_array()) {
    std::map<std::string, std::string> groups;
    // Maps category ids to names in text form, so channel 102 with category_id 2 lands in "Sport".
    // Looking up an unlisted id, as for channel 103, gives an empty group title.
    if (auto c = lists_.find("get_live_categories"); c != lists_.end() && c->second.json) {
      for (const auto& e : *c->second.json)
        groups[member_text(e.value("category_id", json()))] = member_text(e.value("category_name", json()));
    }
    for (const auto& s : *it->second.json) {
      const std::string id = member_text(s.value("stream_id", json()));
      if (id.empty()) continue;
      const std::string name = member_text(s.value("name", json()));
      m3u += "#EXTINF:-1 tvg-id=\"" + member_text(s.value("epg_channel_id", json())) + "\" tvg-name=\"" + name +
             "\" tvg-logo=\"" + member_text(s.value("stream_icon", json())) + "\" group-title=\"" +
             groups[member_text(s.value("category_id", json()))] + "\"," + name + "\n";
      // The URL has the five path segments stream() accepts, with the credentials escaped so that
      // a "/" in them does not split the path.
      m3u += server_.base_url() + "/live/" + path_encode(username_) + "/" + path_encode(password_) + "/" + id + ".ts\n";
    }
  }
  return finish(Reply::text(m3u, "audio/x-mpegurl"));
}

Reply FakeXtreamPanel::xmltv_php(const HttpRequest& req) {
  std::lock_guard lock(mutex_);
  if (!credentials_ok(req)) return finish(Reply::status_only(401, "Unauthorized"));
  // The function runs while mutex_ is held, so other requests and setters wait until it returns.
  if (guide_) return finish(Reply::text(guide_(), "application/xml"));
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"fake panel\">\n";
  auto it = lists_.find("get_live_streams");
  if (it != lists_.end() && it->second.json && it->second.json->is_array()) {
    for (const auto& s : *it->second.json) {
      const std::string id = member_text(s.value("epg_channel_id", json()));
      // Channels without a guide id are left out: of the sample only 101 and 104 appear.
      if (id.empty()) continue;
      xml += "  <channel id=\"" + id + "\"><display-name>" + member_text(s.value("name", json())) +
             "</display-name></channel>\n";
      // Runs from 20:00 to 21:00 UTC, so it is on the air at the panel's default clock of 20:05
      // UTC.
      xml += "  <programme start=\"20240309200000 +0000\" stop=\"20240309210000 +0000\" channel=\"" + id +
             "\"><title>News at eight</title></programme>\n";
    }
  }
  xml += "</tv>\n";
  return finish(Reply::text(xml, "application/xml"));
}

Reply FakeXtreamPanel::stream(const HttpRequest& req) {
  // A unique_lock, because the media branch has to release it before the handler runs.
  std::unique_lock lock(mutex_);
  auto segments = split(req.path, '/');  // "", kind, user, password, ...
  // "/live/user/pass/101.ts" splits into five segments, the first one empty because of the leading
  // slash.
  if (segments.size() < 5) return Reply::status_only(404, "not found");
  const std::string kind(segments[1]);
  // With a handler set, any number of segments after the password is accepted and passed on
  // decoded; the fixed counts below apply only to the echo answers.
  if (media_ && (kind == "live" || kind == "movie" || kind == "series" || kind == "timeshift")) {
    if (decode(segments[2]) != username_ || decode(segments[3]) != password_) {
      return finish(Reply::status_only(403, "Forbidden"));
    }
    std::vector<std::string> rest;
    for (size_t i = 4; i < segments.size(); ++i) rest.push_back(decode(segments[i]));
    // Called unlocked: media answers may take a while and must not hold up the lists.
    const MediaHandler media = media_;
    // Copied under the lock and applied by hand afterwards: finish() reads the shared members and
    // may not be called once the lock is released.
    const auto delay = delay_;
    const auto break_after = break_after_;
    lock.unlock();
    auto answer = media(kind, rest, req);
    if (!answer) return Reply::status_only(404, "not found");
    if (delay.count() > 0) answer->head_delay = delay;
    if (break_after) answer->close_after = break_after;
    // Moves the reply out of the optional; returning the dereferenced value without the move would
    // copy it.
    return std::move(*answer);
  }
  // A timeshift path has three segments after the password, the other kinds one.
  const size_t expected = kind == "timeshift" ? 7 : 5;
  if ((kind != "live" && kind != "movie" && kind != "series" && kind != "timeshift") || segments.size() != expected) {
    return Reply::status_only(404, "not found");
  }
  if (decode(segments[2]) != username_ || decode(segments[3]) != password_) {
    return finish(Reply::status_only(403, "Forbidden"));
  }
  // Echoes what was asked for, so a test can tell which stream was reached:
  // "/movie/user/pass/201.mkv" gives "movie:201.mkv" and a newline.
  std::string body = kind;
  for (size_t i = 4; i < segments.size(); ++i) body += ":" + decode(segments[i]);
  Reply r = Reply::text(body + "\n", kind == "movie" || kind == "series" ? "video/mp4" : "video/mp2t");
  return finish(std::move(r));
}

}  // namespace kr::test

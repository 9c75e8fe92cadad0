#include "jobs/playlist_job.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/field_caps.h"
#include "base/reader.h"
#include "base/text.h"
#include "db/bulk_writes.h"
#include "db/channels.h"
#include "db/database.h"
#include "db/guide.h"
#include "db/guide_match.h"
#include "db/library_trouble.h"
#include "db/playlists.h"
#include "db/vod.h"
#include "epg/guide_download.h"
#include "epg/guide_import.h"
#include "epg/xmltv.h"
#include "http/fetch.h"
#include "http/http.h"
#include "http/url.h"
#include "jobs/link_parts.h"
#include "jobs/xtream_lists.h"
#include "m3u/diagnosis.h"
#include "m3u/import.h"
#include "m3u/store.h"
#include "stalker/channels.h"
#include "stalker/links.h"
#include "stalker/session.h"
#include "stalker/vod.h"
#include "xtream/client.h"
#include "xtream/links.h"
#include "xtream/lists.h"
#include "xtream/live.h"

namespace kr::jobs {

namespace {

using namespace std::chrono_literals;

#define KR_ELLIPSIS "\xE2\x80\xA6"

constexpr int64_t kGuideBackMs = 21'600'000;    // 6 hours
constexpr int64_t kGuideAheadMs = 691'200'000;  // 8 days
constexpr uint32_t kPortalGuideHours = 72;

template <class T>
using JobResult = std::expected<T, std::string>;
using Sentence = std::unexpected<std::string>;

Sentence failed(std::string sentence) { return Sentence(std::move(sentence)); }

}  // namespace

CoreError masked_error(const CoreError& e, const std::vector<std::string>& secrets) {
  const auto mask = [&](std::string_view text) { return http::mask_credentials(text, secrets); };
  switch (e.kind()) {
    case CoreError::Kind::Database:
      return CoreError::database(mask(e.detail()), e.db_code());
    case CoreError::Kind::Network:
      return CoreError::network(mask(e.detail()));
    case CoreError::Kind::NotPlaylist:
      return CoreError::not_playlist(mask(e.detail()));
    case CoreError::Kind::LoginRefused:
      return e;
    case CoreError::Kind::Message:
      break;
  }
  return CoreError::message(mask(e.detail()));
}

std::string account_login_refusal(const CoreError& error, const std::vector<std::string>& secrets) {
  return describe_load_error(masked_error(error, secrets));
}

namespace {

// What one run of the job carries from step to step.
struct Job {
  Db* db = nullptr;
  std::optional<int64_t> existing_id;
  const std::string& name;
  const JobProgress& progress;
  std::filesystem::path cache_dir;
  std::vector<std::string> secrets;  // masked in every text that leaves the job
  std::optional<int64_t> created_id;
  // A write met another program's lock: the sentence says so, and the last error waits for the lock.
  mutable bool met_busy = false;

  // Only the texts that came from outside are masked: a short password must not garble the job's own words.
  std::string mask(std::string_view text) const { return http::mask_credentials(text, secrets); }
  CoreError masked(const CoreError& e) const { return masked_error(e, secrets); }
  std::string describe(const CoreError& e) const {
    if (is_library_busy(e)) return busy();
    return describe_load_error(masked(e));
  }
  std::string display(const CoreError& e) const {
    if (is_library_busy(e)) return busy();
    if (is_disk_full(e))
      return existing_id ? "The disk is full, so this update could not be saved and the lists you had are kept"
                         : "The disk is full, so the playlist could not be saved";
    return display_core_error(masked(e));
  }
  std::string busy() const {
    met_busy = true;
    return library_busy_update_text();
  }
  std::string short_text(const CoreError& e) const { return short_error_text(masked(e)); }
  // Steps are the job's own words and counts.
  void step(std::string_view text) const {
    if (progress) progress(StepMessage{std::string(text)});
  }
  void created(int64_t id, bool plain) {
    created_id = id;
    if (progress) progress(CreatedMessage{id, plain});
  }
};

void add_secret(std::vector<std::string>& secrets, std::string_view value) {
  if (value.empty()) return;
  for (const auto& s : secrets)
    if (s == value) return;
  secrets.emplace_back(value);
}

}  // namespace

std::vector<std::string> secrets_of(const JobSource& source) {
  std::vector<std::string> out;
  auto add_link_values = [&](std::string_view link) {
    // Short query values (a type, a flag) are no secret and would garble the texts they appear in.
    for (const auto& v : url_secret_values(link))
      if (v.size() >= 3) add_secret(out, v);
    if (auto pw = link_password(link)) add_secret(out, *pw);
  };
  if (const auto* x = std::get_if<XtreamSource>(&source)) {
    add_secret(out, x->password);
    if (x->fallback_link) add_link_values(*x->fallback_link);
  } else if (const auto* m = std::get_if<M3uSource>(&source)) {
    if (m->password) add_secret(out, *m->password);
    add_link_values(m->url);
  } else {
    const auto& s = std::get<StalkerSource>(source);
    const std::string mac(trim(s.mac));
    add_secret(out, mac);
    add_secret(out, ascii_upper(mac));
    add_secret(out, ascii_lower(mac));
    add_secret(out, s.device.serial);
    add_secret(out, s.device.device_id);
    add_secret(out, s.device.device_id2);
    add_secret(out, s.device.signature);
  }
  return out;
}

namespace {

std::string without_trailing_stops(std::string text) {
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// A new playlist's row, marked as updating until all its lists landed (see finish_job).
Result<int64_t> add_job_playlist(Db& db, std::string_view name, PlaylistKind kind, std::string_view url,
                                 const std::optional<std::string>& username) {
  KR_TRY_ASSIGN(const int64_t id, add_playlist(db, name, kind, url, username));
  KR_TRY_VOID(mark_lists_pending(db, id));
  return id;
}

// ---- the M3U import ----

// A playlist link as the row keeps it and as it is fetched.
struct M3uLink {
  std::string stored;                   // never holds the password
  std::string fetched;                  // with the password put back
  std::optional<std::string> password;  // the account's, when the link is an account link
  bool keep_secret = false;             // the new row has a password for the credential store
};

M3uLink m3u_link(std::string_view url, const std::optional<std::string>& password) {
  if (password && !password->empty()) {
    // A link whose password the credential store keeps.
    M3uLink link{strip_link_password(url), {}, *password, true};
    link.fetched = add_link_password(link.stored, *password);
    if (link.fetched != link.stored) return link;
  }
  // A link that came with its password in it: fetch it as given, keep it out of the row.
  if (auto own = link_password(url)) return M3uLink{strip_link_password(url), std::string(url), std::move(own), true};
  return M3uLink{std::string(url), std::string(url), std::nullopt, false};
}

struct Rows {
  int64_t playlist_id = 0;
  std::vector<Channel> channels;
  std::vector<VodTitle> films;
  std::vector<SeriesTitle> series;
  std::vector<Episode> episodes;
  // The M3U road's rows instead: read, and in part written already.
  std::unique_ptr<M3uStore> m3u;
  // The channels landed already (a panel's, while its films downloaded), with their warning.
  bool channels_landed = false;
  std::optional<std::string> warning;
  // Provider texts past their caps (a playlist's, a panel's or a portal's lists).
  TextCuts cuts;
};

std::atomic<uint64_t> list_size_cap{JobLimits{}.max_list_bytes};
std::atomic<int64_t> stall_limit_ms{JobLimits{}.stall.count()};

FetchSettings list_fetch_settings() {
  FetchSettings settings;
  settings.stream_stall = std::chrono::milliseconds(stall_limit_ms.load());
  return settings;
}

// A playlist file on this computer, read as a download is: the same reader and caps, at each update again.
JobResult<FetchStream> open_playlist_file(const std::filesystem::path& path) {
  const std::string named = "“" + path.string() + "”";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return failed(std::filesystem::exists(path, ec) ? "The playlist file " + named + " is not a file."
                                                    : "There is no playlist file " + named + ".");
  auto file = FileReader::open(path);
  if (!file) return failed("The playlist file " + named + " could not be opened (" + std::strerror(errno) + ").");
  FetchStream stream;
  stream.reader = std::move(*file);
  return stream;
}

JobResult<Rows> import_m3u_link(Job& job, std::optional<int64_t> existing_id, const M3uLink& link) {
  const std::optional<std::filesystem::path> local = local_playlist_file(link.fetched);
  JobResult<FetchStream> stream = [&]() -> JobResult<FetchStream> {
    if (local) {
      job.step("Reading the playlist file" KR_ELLIPSIS);
      return open_playlist_file(*local);
    }
    job.step("Downloading the playlist" KR_ELLIPSIS);
    auto fetched = fetch_stream(link.fetched, list_fetch_settings());
    // A link that names no account was not refused for a username or password.
    if (!fetched && fetched.error().kind() == CoreError::Kind::LoginRefused && !link.password &&
        url_secret_values(link.fetched).empty())
      return failed(std::string(kRefusedWithoutAccount));
    if (!fetched) return failed(job.describe(fetched.error()));
    return std::move(*fetched);
  }();
  if (!stream) return failed(std::move(stream).error());

  Db& db = *job.db;
  // A new playlist's row is made when its first rows are to be stored: an answer without entries adds none.
  auto store = std::make_unique<M3uStore>(
      db,
      [&job, &db, existing_id, &link]() -> Result<int64_t> {
        if (existing_id) {
          KR_TRY_VOID(mark_lists_pending(db, *existing_id));
          return *existing_id;
        }
        KR_TRY_ASSIGN(const int64_t id, add_job_playlist(db, job.name, PlaylistKind::M3U, link.stored, std::nullopt));
        job.created(id, !link.keep_secret);
        return id;
      },
      existing_id);
  const uint64_t cap = list_size_cap.load();
  SizeCappedReader capped(
      *stream->reader, cap,
      "The playlist is larger than " + byte_cap_text(cap) + " once unpacked, so it was not imported.");
  AnswerRecorder recorder(capped);
  uint64_t entries = 0;
  auto header = store->read(recorder, entries, [&](const std::string& s) { job.step(s); });
  stream->reader.reset();
  if (!header) {
    // Said at once: the rows stored until the cap take a while to take back, and the failure comes after them.
    if (capped.over()) job.step(job.display(header.error()) + " Taking back what was stored of it" KR_ELLIPSIS);
    if (store->failed_writing() || capped.over() || header.error().detail() == kM3uLineTooLong)
      return failed(job.display(header.error()));
    // A provider that trickles is given up on: that is its own sentence, not a break in the download.
    if (header.error().kind() == CoreError::Kind::Network && header.error().detail().starts_with(http::kTooSlow))
      return failed(job.describe(header.error()));
    return failed("The download stopped before the end (" + job.display(header.error()) + ")");
  }
  if (const uint64_t left_out = store->cuts().entries_left_out; entries == 0 && left_out > 0)
    return failed((left_out == 1 ? std::string("The playlist's only entry has a stream address")
                                 : "The playlist's " + format_count(left_out) + " entries all have stream addresses") +
                  " longer than " + byte_cap_text(kMaxAddressBytes) +
                  ", which no stream needs, so it was not imported.");
  if (entries == 0 && local) return failed("The file “" + local->string() + "” holds no playlist entries.");
  if (entries == 0) {
    std::vector<std::string> secrets = url_secret_values(link.fetched);
    for (const auto& s : job.secrets) add_secret(secrets, s);
    return failed(check_playlist_answer(stream->content_type, recorder.head(), recorder.total(), secrets));
  }
  auto id = store->playlist_id();
  if (!id) return failed(job.display(id.error()));

  std::optional<std::string> guide_url;
  if (auto urls = m3u_guide_urls(*header); !urls.empty()) {
    guide_url = std::move(urls.front());
    // The header of an account playlist names the guide with the account's password in it.
    if (link.password && link_password(*guide_url) == link.password) guide_url = strip_link_password(*guide_url);
  }
  if (auto st = set_header_epg_url(db, *id, guide_url); !st) return failed(job.display(st.error()));

  Rows rows;
  rows.playlist_id = *id;
  rows.cuts = store->cuts().text;
  rows.m3u = std::move(store);
  return rows;
}

// ---- the guide ----

struct GuideWindow {
  int64_t start = 0;
  int64_t end = 0;
};

std::string xtream_guide_url(std::string_view server, std::string_view username, std::string_view password) {
  return xtream::normalize_xtream_server(server) + "xmltv.php?username=" + http::percent_encode(username) +
         "&password=" + http::percent_encode(password);
}

// The guide the playlist has, kept in place of one that could not be taken; none when it has no programme.
std::optional<GuideCounts> kept_guide(Job& job, int64_t playlist_id) {
  auto programmes = count_guide_programmes(*job.db, playlist_id);
  if (!programmes || *programmes == 0) return std::nullopt;
  GuideCounts kept;
  kept.kept = true;
  kept.kept_programmes = *programmes;
  if (auto matched = count_matched_channels(*job.db, playlist_id)) kept.matched_channels = *matched;
  if (auto shown = count_channels_with_programmes(*job.db, playlist_id)) kept.shown_channels = *shown;
  return kept;
}

constexpr std::string_view kGuideLibraryBusy =
    "another program was writing to the library, so the new guide could not be saved";
constexpr std::string_view kNewGuideDiskFull = "The disk is full, so the new TV guide could not be saved";

// A guide that did not fit the disk, in the library or in the cache folder: the one the playlist has stays.
GuideOutcome disk_full_guide(Job& job, int64_t playlist_id) {
  if (auto kept = kept_guide(job, playlist_id)) {
    kept->kept_because = std::string(kNewGuideDiskFull);
    return *kept;
  }
  return std::string("the disk is full, so the TV guide could not be saved");
}

GuideOutcome guide_outcome(Job& job, int64_t playlist_id, const Result<GuideImportCounts>& counts, GuideSource source,
                           std::string_view head = {}) {
  if (!counts) {
    // The lists are in already: only the guide waits for the other program.
    if (is_library_busy(counts.error())) return std::string(kGuideLibraryBusy);
    if (is_disk_full(counts.error())) return disk_full_guide(job, playlist_id);
    const CoreError error = job.masked(counts.error());
    // A transfer cut short, or a guide refused at a cap, leaves the guide the playlist had: that is said as such,
    // not as no guide.
    if (error.kind() == CoreError::Kind::Message &&
        (error.detail().starts_with(kGuideCutShort) || error.detail().starts_with(kGuideTagTooLong) ||
         error.detail().starts_with(kGuideTooLarge))) {
      if (auto kept = kept_guide(job, playlist_id)) {
        kept->kept_because = error.detail();
        return *kept;
      }
    }
    return describe_guide_error(error, source, head);
  }
  GuideCounts out{counts->channels, counts->programmes, counts->matched};
  out.before_window = counts->before_window;
  out.after_window = counts->after_window;
  out.kept = counts->kept_shown;
  if (counts->kept_shown)
    out.kept_programmes = counts->kept_programmes;
  else
    out.kept_unreached = counts->kept_programmes;
  if (counts->cut) out.cut = GuideCut{counts->cut->at_byte, job.mask(counts->cut->cause)};
  out.cuts = counts->cuts;
  out.impossible_times = counts->impossible_times;
  if (auto shown = count_channels_with_programmes(*job.db, playlist_id)) out.shown_channels = *shown;
  return out;
}

// The first bytes of a downloaded answer, for the sentence that says what came instead of a guide.
std::string answer_head(const SpooledGuide& spooled) {
  std::string head(1024, '\0');
  size_t filled = 0;
  if (auto reader = spooled.open()) {
    while (filled < head.size()) {
      auto got = (*reader)->read(std::span<char>(head.data() + filled, head.size() - filled));
      if (!got || *got == 0) break;
      filled += *got;
    }
  }
  head.resize(filled);
  return head;
}

// The guide table a job's import no longer shows goes once the job has sent its last message (after_job).
const GuideImportPacing kJobGuidePacing = [] {
  GuideImportPacing pacing;
  pacing.leave_unshown_table = true;
  return pacing;
}();

// Downloads the guide into the cache folder first, so that the import's transaction never waits on the network.
GuideOutcome guide_from_url(Job& job, int64_t playlist_id, std::string_view url, GuideWindow window) {
  // A stalled guide gives up as soon as a stalled list does: the update must not hang on either.
  FetchSettings settings = list_fetch_settings();
  settings.stream_connect = 20s;
  settings.stream_head = 600s;
  auto spooled = download_guide(url, job.cache_dir, settings);
  if (!spooled) {
    const CoreError& e = spooled.error();
    if (e.kind() == CoreError::Kind::Message && e.detail() == kGuideCacheFull) return disk_full_guide(job, playlist_id);
    if (e.kind() == CoreError::Kind::Network) {
      const auto status = status_code_of(e.detail());
      if (status && (*status == 404 || *status == 444))
        return "the provider gives none at this address (error " + std::to_string(*status) + ")";
    }
    return job.describe(e);
  }
  auto file = spooled->open();
  if (!file) return job.describe(file.error());
  auto counts =
      import_xmltv(*job.db, playlist_id, **file, window.start, window.end, kJobGuidePacing, list_size_cap.load());
  const std::string head =
      !counts && counts.error().kind() == CoreError::Kind::NotPlaylist ? answer_head(*spooled) : std::string();
  return guide_outcome(job, playlist_id, counts, GuideSource::Address, head);
}

std::optional<std::string> stored_guide_url(Job& job, int64_t playlist_id) {
  auto url = get_epg_url(*job.db, playlist_id);
  if (!url || !*url || is_blank(**url)) return std::nullopt;
  return **url;
}

GuideOutcome m3u_guide(Job& job, int64_t playlist_id, const M3uLink& link, GuideWindow window) {
  if (auto url = stored_guide_url(job, playlist_id)) {
    if (link.password && !link_password(*url)) *url = add_link_password(*url, *link.password);
    return guide_from_url(job, playlist_id, *url, window);
  }
  if (auto account = xtream::parse_xtream_get_url(link.fetched))
    return guide_from_url(job, playlist_id, xtream_guide_url(account->server, account->username, account->password),
                          window);
  return std::string("The playlist names no TV guide");
}

GuideOutcome stalker_guide(Job& job, int64_t playlist_id, const StalkerSource& source,
                           const std::vector<Channel>& channels, GuideWindow window) {
  if (auto url = stored_guide_url(job, playlist_id)) return guide_from_url(job, playlist_id, *url, window);
  auto session = stalker_connect(source.portal, source.mac, source.device);
  if (!session) return job.describe(session.error());
  auto text = stalker_epg_to_xmltv(**session, channels, kPortalGuideHours);
  if (!text) return describe_guide_error(job.masked(text.error()), GuideSource::Portal);
  return guide_outcome(job, playlist_id,
                       import_xmltv(*job.db, playlist_id, *text, window.start, window.end, kJobGuidePacing),
                       GuideSource::Portal);
}

// ---- the common tail ----

// Where the films, series and guide of the tail come from.
struct M3uRoad {
  M3uLink link;
};
struct XtreamRoad {
  const XtreamSource* source;
  // How the film and series lists downloaded (with the channels, into the store).
  Status films;
  Status series;
};
struct StalkerRoad {
  const StalkerSource* source;
};
using Road = std::variant<M3uRoad, XtreamRoad, StalkerRoad>;

uint32_t or_zero(const Result<uint32_t>& r) { return r ? *r : 0; }

// A UI write (a history row at tune, a reminder) that waited for one of the job's long write
// transactions would meet the next one too if the job went straight on, and could run out of its
// 5 s: after a long one the job leaves the library alone until that writer has tried again.
void give_writers_a_turn(std::chrono::steady_clock::time_point began) {
  const auto took = std::chrono::steady_clock::now() - began;
  if (took >= 100ms) std::this_thread::sleep_for(writer_turn_pause(took));
}

// An empty list where the playlist has one is far more often a broken or throttled provider
// than an emptied account: the stored list stays until the provider has sent it empty at every
// update for a day. Gives the warning when it stays.
std::optional<std::string> keep_unless_empty_for_a_day(Db& db, int64_t playlist_id, ListKind kind, uint64_t received,
                                                       bool& keep) {
  constexpr int64_t kDayMs = 86'400'000;
  keep = false;
  const uint32_t stored = [&]() -> uint32_t {
    if (received > 0) return 0;
    if (kind == ListKind::Channels) return or_zero(count_channels(db, playlist_id));
    auto vod = count_playlist_vod_titles(db, playlist_id);
    if (!vod) return 0;
    return kind == ListKind::Films ? vod->first : vod->second;
  }();
  std::optional<int64_t> since;
  if (stored > 0) {
    const int64_t now = now_ms();
    since = list_empty_since(db, playlist_id, kind).value_or(std::nullopt);
    // A first empty answer dated after now was stamped by a clock put back since: the day starts again.
    if (!since || *since > now) since = now;
    keep = now - *since < kDayMs;
  }
  (void)set_list_empty_since(db, playlist_id, kind, keep ? since : std::nullopt);
  // Said once: at the next update there is nothing stored to lose.
  if (stored > 0 && !keep)
    return "The provider has sent no " + std::string(list_kind_text(kind)) + " for a day, so " +
           (stored == 1 ? std::string("the one you had was removed")
                        : "the " + format_count(stored) + " you had were removed");
  if (!keep) return std::nullopt;
  return "The provider sent no " + std::string(list_kind_text(kind)) + " this time; " +
         (stored == 1 ? std::string("the one you had is kept") : "the " + format_count(stored) + " you had are kept") +
         " until it has sent none for a day";
}

void add_warning(std::optional<std::string>& warnings, std::optional<std::string> warning) {
  if (!warning) return;
  warnings = warnings ? *warnings + ". " + *warning : std::move(*warning);
}

// Marks the playlist as updating and lands its channels, or keeps the stored ones when the
// provider sent none (with the warning in `rows`).
Status land_channels(Job& job, Rows& rows) {
  Db& db = *job.db;
  const int64_t id = rows.playlist_id;
  // Until the last list is in, the playlist is not stamped, and a stopped update runs again at the next start.
  KR_TRY_VOID(mark_lists_pending(db, id));
  const uint64_t channel_count = rows.m3u ? rows.m3u->channel_count() : rows.channels.size();
  bool keep_channels = false;
  add_warning(rows.warning, keep_unless_empty_for_a_day(db, id, ListKind::Channels, channel_count, keep_channels));
  if (!keep_channels) {
    job.step("Saving " + count_text(channel_count, "channel", "channels") + KR_ELLIPSIS);
    const auto channels_began = std::chrono::steady_clock::now();
    KR_TRY_VOID(rows.m3u ? rows.m3u->finish_channels() : replace_channels(db, id, rows.channels));
    give_writers_a_turn(channels_began);
  }
  rows.channels_landed = true;
  return {};
}

// What did not load of the film and series lists.
struct VodWarnings {
  std::optional<std::string> films;
  std::optional<std::string> series;
};

// The film and series lists into `rows`: a portal's are read now, a panel's came with its channels.
VodWarnings load_vod_lists(Job& job, Rows& rows, const Road& road) {
  const int64_t id = rows.playlist_id;
  // A panel's lists came with its channels (and said so as they began).
  const auto* panel = std::get_if<XtreamRoad>(&road);
  if (!panel) job.step("Loading films and series" KR_ELLIPSIS);
  // A list that did not load keeps what the playlist had rather than an empty one.
  VodWarnings out;
  std::optional<std::string>& film_warning = out.films;
  std::optional<std::string>& series_warning = out.series;
  if (panel) {
    if (!panel->films) film_warning = "The film list did not load (" + job.short_text(panel->films.error()) + ")";
    if (!panel->series) series_warning = "The series list did not load (" + job.short_text(panel->series.error()) + ")";
  } else if (const auto* s = std::get_if<StalkerRoad>(&road)) {
    const StalkerSource& src = *s->source;
    auto session = stalker_connect(src.portal, src.mac, src.device);
    if (session) {
      auto films = stalker_vod_titles(
          **session, id, [&](size_t n) { job.step("Loading films" KR_ELLIPSIS " " + std::to_string(n) + " so far"); },
          &rows.cuts);
      if (films)
        rows.films = std::move(*films);
      else
        film_warning = "The film list did not load (" + job.short_text(films.error()) + ")";
      auto series = stalker_series_titles(
          **session, id, [&](size_t n) { job.step("Loading series" KR_ELLIPSIS " " + std::to_string(n) + " so far"); },
          &rows.cuts);
      if (series)
        rows.series = std::move(*series);
      else
        series_warning = "The series list did not load (" + job.short_text(series.error()) + ")";
    } else {
      film_warning = "The film and series lists did not load (" + job.short_text(session.error()) + ")";
      series_warning = film_warning;
    }
    rows.episodes.clear();
  }
  return out;
}

// Saves the film and series lists, or keeps the stored ones where a list failed or came empty (said in
// `warning`).
Status save_vod_lists(Job& job, Rows& rows, const VodWarnings& failed_lists, std::optional<std::string>& warning) {
  Db& db = *job.db;
  const int64_t id = rows.playlist_id;
  const std::optional<std::string>& film_warning = failed_lists.films;
  const std::optional<std::string>& series_warning = failed_lists.series;
  const size_t films = rows.m3u ? rows.m3u->film_count() : rows.films.size();
  const size_t series = rows.m3u ? rows.m3u->series_count() : rows.series.size();
  KeptVod kept;
  // A refresh whose film or series list failed keeps both rather than half a catalogue.
  if (job.existing_id && (film_warning || series_warning)) kept = KeptVod{true, true};
  if (film_warning || kept.films) {
    kept.films = true;
  } else {
    add_warning(warning, keep_unless_empty_for_a_day(db, id, ListKind::Films, films, kept.films));
  }
  if (series_warning || kept.series) {
    kept.series = true;
  } else {
    add_warning(warning, keep_unless_empty_for_a_day(db, id, ListKind::Series, series, kept.series));
  }
  add_warning(warning, film_warning);
  if (series_warning != film_warning) add_warning(warning, series_warning);
  if ((films > 0 && !kept.films) || (series > 0 && !kept.series))
    job.step("Saving " + count_text(films, "film", "films") + " and " + format_count(series) + " series" KR_ELLIPSIS);
  {
    const auto vod_began = std::chrono::steady_clock::now();
    if (auto st = rows.m3u ? rows.m3u->finish_vod(kept)
                           : replace_vod_titles(db, id, rows.films, rows.series, rows.episodes, kept);
        !st)
      return st;
    give_writers_a_turn(vod_began);
  }
  rows.m3u.reset();
  rows.films = {};
  rows.series = {};
  rows.episodes = {};
  return {};
}

// The playlist's guide by its kind's road; what was kept of the old one is said in `warning`, and what its caps
// took is added to `cuts`.
GuideOutcome load_guide(Job& job, const Rows& rows, const Road& road, std::optional<std::string>& warning,
                        TextCuts& cuts) {
  Db& db = *job.db;
  const int64_t id = rows.playlist_id;
  job.step("Loading the TV guide" KR_ELLIPSIS);
  const int64_t now = std::max<int64_t>(now_ms(), 0);
  const GuideWindow window{now - kGuideBackMs, now + kGuideAheadMs};
  GuideOutcome guide;
  if (const auto* m = std::get_if<M3uRoad>(&road)) {
    guide = m3u_guide(job, id, m->link, window);
  } else if (const auto* x = std::get_if<XtreamRoad>(&road)) {
    const XtreamSource& src = *x->source;
    // A link the person typed stands in for the panel's own guide, as on the other roads.
    const std::optional<std::string> typed = stored_guide_url(job, id);
    guide = guide_from_url(job, id, typed ? *typed : xtream_guide_url(src.server, src.username, src.password), window);
  } else {
    guide = stalker_guide(job, id, *std::get<StalkerRoad>(road).source, rows.channels, window);
  }
  if (auto* error = std::get_if<std::string>(&guide)) {
    *error = without_trailing_stops(std::move(*error));
    (void)set_epg_error(db, id, *error);
  } else if (const auto* counts = std::get_if<GuideCounts>(&guide)) {
    // `kept` comes with the count of what stayed, never with none.
    const std::string kept = format_count(counts->kept_programmes);
    if (counts->kept_because) {
      // "The disk is full, so …" already says why: what stays follows as its own clause.
      const bool full = *counts->kept_because == kNewGuideDiskFull;
      add_warning(warning,
                  *counts->kept_because + (full ? "; the " : ", so the ") + kept + " programmes you had are kept");
    } else if (auto note = guide_cut_note(*counts)) {
      add_warning(warning, std::move(note));
    } else if (auto window_note = guide_window_note(*counts)) {
      add_warning(warning,
                  counts->kept ? *window_note + "; the " + kept + " programmes you had are kept" : *window_note);
    } else if (counts->kept) {
      add_warning(warning, "The TV guide had no programmes this time; the " + kept + " you had are kept");
    }
    add_warning(warning, guide_times_note(*counts));
    cuts += counts->cuts;
  }
  return guide;
}

JobSummary summary_of(Db& db, int64_t id, GuideOutcome guide, std::optional<std::string> warning) {
  JobSummary summary;
  summary.guide = std::move(guide);
  summary.warning = std::move(warning);
  summary.playlist_id = id;
  if (auto vod = count_playlist_vod_titles(db, id)) {
    summary.film_count = vod->first;
    summary.series_count = vod->second;
  }
  summary.channel_count = or_zero(count_channels(db, id));
  summary.group_count = or_zero(count_channel_groups(db, id));
  return summary;
}

JobResult<JobSummary> finish_job(Job& job, Rows rows, const Road& road) {
  Db& db = *job.db;
  const int64_t id = rows.playlist_id;
  if (!rows.channels_landed) {
    if (auto st = land_channels(job, rows); !st) return failed(job.display(st.error()));
  }
  std::optional<std::string> warning = std::move(rows.warning);
  const VodWarnings failed_lists = load_vod_lists(job, rows, road);
  if (auto st = save_vod_lists(job, rows, failed_lists, warning); !st) return failed(job.display(st.error()));

  // Every list is in.
  if (auto st = mark_playlist_updated(db, id, now_ms()); !st) return failed(job.display(st.error()));
  TextCuts cuts = rows.cuts;
  GuideOutcome guide = load_guide(job, rows, road, warning, cuts);
  // Past the guide, whatever it brought. Left when another program holds the library (that write would wait on
  // it too): the update then runs again at the next start.
  const auto* said = std::get_if<std::string>(&guide);
  if (!said || *said != kGuideLibraryBusy) (void)mark_guide_landed(db, id);
  // Once, for the lists and the guide together.
  add_warning(warning, text_cuts_note(cuts));
  return summary_of(db, id, std::move(guide), std::move(warning));
}

// ---- the three kinds ----

JobResult<JobSummary> run_m3u(Job& job, const M3uLink& link) {
  auto rows = import_m3u_link(job, job.existing_id, link);
  if (!rows) return failed(std::move(rows).error());
  return finish_job(job, std::move(*rows), M3uRoad{link});
}

JobResult<JobSummary> run_xtream(Job& job, const XtreamSource& src) {
  // The panel failed at the login or the channel list: a new playlist may still come from its playlist file.
  auto fall_back = [&](const CoreError& error) -> JobResult<JobSummary> {
    std::string sentence = job.describe(error);
    // No panel answers there: the server's own page for an address it does not know, not a missing playlist.
    if (error.kind() == CoreError::Kind::Network && status_code_of(error.detail()) == 404)
      sentence = std::string(kNoPanelHere);
    if (job.existing_id || error.kind() == CoreError::Kind::LoginRefused || !src.fallback_link)
      return failed(std::move(sentence));
    job.step("The panel gave no channel list: downloading the playlist file" KR_ELLIPSIS);
    M3uLink link = m3u_link(*src.fallback_link, src.password);
    // The account's password stays in the credential store for the playlist that replaces it.
    link.keep_secret = true;
    auto rows = import_m3u_link(job, std::nullopt, link);
    if (!rows) return failed(std::move(sentence));
    return finish_job(job, std::move(*rows), M3uRoad{std::move(link)});
  };

  // Asked of no server: a panel speaks http or https only.
  if (const auto scheme = http::address_scheme(trim(src.server));
      scheme && *scheme != "http" && *scheme != "https" && src.server.find("://") != std::string::npos)
    return failed("A server address starts with http:// or https://: this one starts with " + *scheme + "://.");
  job.step("Checking the account" KR_ELLIPSIS);
  const auto client = xtream::new_xtream_client(src.server, src.username, src.password);
  TextCuts login_cuts;
  auto account = xtream::xtream_login(client, &login_cuts);
  if (!account) return fall_back(account.error());

  job.step("Downloading the channel list" KR_ELLIPSIS);
  Db& db = *job.db;
  // A new playlist's row is made when its first rows are to be stored, as on the M3U road.
  const auto playlist = [&]() -> Result<int64_t> {
    int64_t id = 0;
    if (job.existing_id) {
      id = *job.existing_id;
      KR_TRY_VOID(mark_lists_pending(db, id));
    } else {
      KR_TRY_ASSIGN(id, add_job_playlist(db, job.name, PlaylistKind::Xtream, src.server, src.username));
      job.created(id, false);
    }
    (void)set_playlist_timezone(db, id, account->timezone);
    return id;
  };
  Rows rows;
  rows.m3u = std::make_unique<M3uStore>(db, playlist);
  // The channels land as soon as their list is in, while the films download.
  const auto channels_in = [&]() -> Status {
    KR_TRY_ASSIGN(rows.playlist_id, rows.m3u->playlist_id());
    return land_channels(job, rows);
  };
  auto lists = store_xtream_lists(*rows.m3u, client, channels_in, [&](const std::string& s) { job.step(s); });
  if (!lists) return failed(job.display(lists.error()));
  rows.cuts += login_cuts;
  rows.cuts += lists->cuts;
  if (!lists->channels) {
    // A row made for the channels that came before the failure keeps the reason instead.
    if (job.created_id) return failed(job.describe(lists->channels.error()));
    rows.m3u.reset();
    return fall_back(lists->channels.error());
  }
  return finish_job(job, std::move(rows), XtreamRoad{&src, std::move(lists->films), std::move(lists->series)});
}

JobResult<JobSummary> run_stalker(Job& job, const StalkerSource& src) {
  job.step("Connecting to the portal" KR_ELLIPSIS);
  auto session = stalker_connect(src.portal, src.mac, src.device);
  if (!session) return failed(job.describe(session.error()));
  if (auto info = stalker_account_info(**session); !info) return failed(job.describe(info.error()));

  int64_t id = 0;
  if (job.existing_id) {
    id = *job.existing_id;
  } else {
    auto added =
        add_job_playlist(*job.db, job.name, PlaylistKind::Stalker, src.portal, ascii_upper(std::string(trim(src.mac))));
    if (!added) return failed(job.display(added.error()));
    id = *added;
    job.created(id, false);
  }

  job.step("Downloading the channel list" KR_ELLIPSIS);
  Rows rows;
  auto channels = stalker_channels(**session, id, &rows.cuts);
  if (!channels) return failed(job.describe(channels.error()));
  rows.playlist_id = id;
  rows.channels = std::move(*channels);
  return finish_job(job, std::move(rows), StalkerRoad{&src});
}

JobResult<JobSummary> run_source(Job& job, const JobSource& source) {
  if (const auto* x = std::get_if<XtreamSource>(&source)) return run_xtream(job, *x);
  if (const auto* m = std::get_if<M3uSource>(&source)) return run_m3u(job, m3u_link(m->url, m->password));
  return run_stalker(job, std::get<StalkerSource>(source));
}

}  // namespace

namespace {

// The playlist whose last error a failed job must record, and the sentence.
struct LastError {
  int64_t playlist_id = 0;
  std::string sentence;
};

std::expected<JobSummary, std::string> run_job(const std::filesystem::path& db_path, std::optional<int64_t> existing_id,
                                               const std::string& name, const JobSource& source,
                                               const JobProgress& progress, std::optional<LastError>& unrecorded) {
  Job job{nullptr, existing_id, name, progress, {}, {}, std::nullopt};
  JobResult<JobSummary> result = failed(std::string());
  try {
    job.secrets = secrets_of(source);
    job.cache_dir = db_path.has_parent_path() ? db_path.parent_path() : std::filesystem::path(".");
    auto db = open_database(db_path);
    if (!db) {
      result = failed(job.display(db.error()));
    } else {
      job.db = &*db;
      // The log begun afresh by the job rather than by a write of the window's meanwhile (see bulk_writes.h).
      checkpoint_and_rewind_log(*db);
      // What a program killed during a guide import left, of any playlist: it only takes room in the library.
      (void)drop_unshown_guide_tables(*db);
      result = run_source(job, source);
      job.db = nullptr;
    }
  } catch (const std::exception& e) {
    result = failed("The update stopped unexpectedly (" + job.mask(e.what()) + ")");
  }
  if (result) return result;

  std::string sentence = std::move(result).error();
  // A new playlist whose job failed after its row was made keeps the reason too.
  if (const auto target = existing_id ? existing_id : job.created_id) {
    const LastError last{*target, sentence};
    // Behind another program's lock the write would only wait again: it is made once the lock is gone.
    if (job.met_busy) {
      unrecorded = last;
    } else if (auto db = open_database(db_path)) {
      (void)set_playlist_error(*db, last.playlist_id, last.sentence);
    }
  }
  return std::unexpected(std::move(sentence));
}

constexpr auto kRecordPatience = std::chrono::minutes(10);

// Tries again while the library stays locked, within a bound, so that the playlist shows why it failed.
void record_last_error(const std::filesystem::path& db_path, const LastError& last) {
  const auto until = std::chrono::steady_clock::now() + kRecordPatience;
  do {
    auto db = open_database(db_path);
    const auto written = db ? set_playlist_error(*db, last.playlist_id, last.sentence) : Result<void>(fail(db.error()));
    if (written || !is_library_busy(written.error())) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < until);
}

// What a job leaves until it has said how it went, so that the window is told at once: the guide table its import
// no longer shows, whose drop takes seconds on a large guide, or else the reason the locked library kept it from
// recording (that table then goes with the next update, as the lock would hold up its drop too).
void after_job(const std::filesystem::path& db_path, const std::optional<LastError>& unrecorded) {
  if (unrecorded) {
    record_last_error(db_path, *unrecorded);
  } else if (auto db = open_database(db_path)) {
    (void)drop_unshown_guide_tables(*db);
  }
}

// Marks the whole job as a bulk write, messages and the drop after them included: a connection that leaves its
// checkpoints to bulk writes (the window's) otherwise copies the job's log at its next commit whenever the job is
// between two of its own marks, and pays the syncs of hundreds of megabytes.
class WholeJobMark {
 public:
  explicit WholeJobMark(const std::filesystem::path& db_path) : db_(open_database(db_path)) {
    if (db_) mark_.emplace(*db_);
  }

 private:
  Result<Db> db_;
  std::optional<BulkWriting> mark_;
};

}  // namespace

std::expected<JobSummary, std::string> refresh_playlist(const std::filesystem::path& db_path,
                                                        std::optional<int64_t> existing_id, const std::string& name,
                                                        const JobSource& source, const JobProgress& progress) {
  const WholeJobMark mark(db_path);
  std::optional<LastError> unrecorded;
  auto result = run_job(db_path, existing_id, name, source, progress, unrecorded);
  after_job(db_path, unrecorded);
  return result;
}

void set_job_limits_for_tests(const JobLimits& limits) {
  list_size_cap = limits.max_list_bytes;
  stall_limit_ms = limits.stall.count();
}

void run_playlist_job(const std::filesystem::path& db_path, std::optional<int64_t> existing_id, const std::string& name,
                      const JobSource& source, const JobProgress& progress) {
  const WholeJobMark mark(db_path);
  std::optional<LastError> unrecorded;
  auto result = run_job(db_path, existing_id, name, source, progress, unrecorded);
  if (progress) {
    if (result)
      progress(DoneMessage{std::move(*result)});
    else
      progress(FailedMessage{std::move(result).error()});
  }
  // After the message, so that the window is told at once and only this worker waits.
  after_job(db_path, unrecorded);
}

std::optional<std::string> text_cuts_note(const TextCuts& cuts) {
  std::optional<std::string> note;
  if (cuts.cut > 0)
    note = count_text(cuts.cut, "title or plot", "titles or plots") + " the provider sent " +
           (cuts.cut == 1 ? "was" : "were") + " too long and cut short";
  if (cuts.dropped > 0)
    add_warning(note, count_text(cuts.dropped, "entry or address", "entries or addresses") + " the provider sent " +
                          (cuts.dropped == 1 ? "was" : "were") + " too long and left out");
  if (cuts.too_many > 0)
    add_warning(note, count_text(cuts.too_many, "entry", "entries") + " the provider sent " +
                          (cuts.too_many == 1 ? "was" : "were") + " more than its list may hold and left out");
  if (cuts.repeated > 0)
    add_warning(note, count_text(cuts.repeated, "entry", "entries") + " the provider sent repeated the id of an " +
                          "earlier one and took its place");
  if (cuts.zero_byte > 0)
    add_warning(note, count_text(cuts.zero_byte, "text or address", "texts or addresses") + " the provider sent " +
                          (cuts.zero_byte == 1 ? "holds" : "hold") +
                          " a NUL byte: a text is cut there, an address or an entry left out");
  return note;
}

}  // namespace kr::jobs

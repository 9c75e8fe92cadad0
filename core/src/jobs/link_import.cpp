#include "jobs/link_import.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "base/field_caps.h"
#include "base/reader.h"
#include "base/text.h"
#include "db/guide.h"
#include "db/playlists.h"
#include "http/fetch.h"
#include "http/http.h"
#include "http/url.h"
#include "jobs/link_parts.h"
#include "m3u/diagnosis.h"
#include "m3u/import.h"
#include "m3u/store.h"
#include "xtream/client.h"
#include "xtream/links.h"

namespace kr::jobs {

#define KR_ELLIPSIS "\xE2\x80\xA6"

void add_link_secrets(std::vector<std::string>& secrets, std::string_view link) {
  // Short query values (a type, a flag) are no secret and would garble the texts they appear in.
  for (const auto& v : url_secret_values(link))
    if (v.size() >= 3) add_secret(secrets, v);
  if (auto pw = link_password(link)) add_secret(secrets, *pw);
}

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

namespace {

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

}  // namespace

JobResult<Rows> import_m3u_link(JobRun& job, std::optional<int64_t> existing_id, const M3uLink& link,
                                PlaylistKind kind) {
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
      [&job, &db, existing_id, &link, kind]() -> Result<int64_t> {
        if (existing_id) {
          KR_TRY_VOID(mark_lists_pending(db, *existing_id));
          return *existing_id;
        }
        KR_TRY_ASSIGN(const int64_t id, add_job_playlist(db, job.name, kind, link.stored, std::nullopt));
        job.created(id, !link.keep_secret);
        return id;
      },
      existing_id);
  const uint64_t cap = list_size_limit();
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

std::string xtream_guide_url(std::string_view server, std::string_view username, std::string_view password) {
  return xtream::normalize_xtream_server(server) + "xmltv.php?username=" + http::percent_encode(username) +
         "&password=" + http::percent_encode(password);
}

namespace {

GuideOutcome m3u_guide(JobRun& job, int64_t playlist_id, const M3uLink& link, GuideWindow window) {
  if (auto url = stored_guide_url(job, playlist_id)) {
    if (link.password && !link_password(*url)) *url = add_link_password(*url, *link.password);
    return guide_from_url(job, playlist_id, *url, window);
  }
  if (auto account = xtream::parse_xtream_get_url(link.fetched))
    return guide_from_url(job, playlist_id, xtream_guide_url(account->server, account->username, account->password),
                          window);
  return std::string("The playlist names no TV guide");
}

}  // namespace

RoadTail link_tail(M3uLink link) {
  return RoadTail{
      // A playlist's films and series came with its channels.
      .vod_lists =
          [](JobRun& job, Rows&) {
            job.step("Loading films and series" KR_ELLIPSIS);
            return VodWarnings{};
          },
      .guide = [link = std::move(link)](JobRun& job, const Rows& rows,
                                        GuideWindow window) { return m3u_guide(job, rows.playlist_id, link, window); },
  };
}

}  // namespace kr::jobs

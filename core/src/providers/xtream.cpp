/*
 * Implements the Xtream provider as a set of free functions that the entry at the end gathers into
 * one Provider. Sign-in, backup, form and identity helpers turn a stored playlist or typed texts
 * into an account and back. The update logs in, stores the lists, and lands the channels before
 * the films and series are in. A panel that fails at the login or the channel list can be replaced
 * by the account link's playlist file, but only for a new playlist.
 */
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "base/text.h"
#include "db/playlists.h"
#include "http/http.h"
#include "http/url.h"
#include "jobs/link_import.h"
#include "jobs/update_road.h"
#include "m3u/store.h"
#include "providers/account_lines.h"
#include "providers/films.h"
#include "providers/kinds.h"
#include "providers/xtream_lists.h"
#include "xtream/client.h"
#include "xtream/links.h"

namespace kr {
namespace {

// A missing username or secret becomes empty text instead of an error. No fallback link is given,
// so a job started from a stored playlist has only the panel to ask.
jobs::JobSource xtream_source(const Playlist& playlist, const std::optional<std::string>& secret) {
  return jobs::XtreamSource{playlist.url, playlist.username.value_or(""), secret.value_or(""), std::nullopt};
}

// The username is checked first, so the secret is not fetched for a playlist that cannot give an
// item. Nothing is written unless both halves exist.
std::optional<std::string> account_item(const Playlist& playlist, const SecretOf& secret) {
  if (!playlist.username) return std::nullopt;
  auto password = secret();
  if (!password) return std::nullopt;
  return "x|" + *playlist.username + "|" + *password;
}

// No value means the item is of another kind, and the table's scan goes on. Empty credentials mean
// the prefix matched but the second bar is missing, which ends the scan. The split is at the first
// bar after the prefix, so a password may hold bars: "x|ann|p|q" gives "ann" and "p|q".
std::optional<BackupCredentials> read_account_item(std::string_view item) {
  if (!item.starts_with("x|")) return std::nullopt;
  const std::string_view rest = item.substr(2);
  const size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return BackupCredentials{};
  return BackupCredentials{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

// The password is tested for empty only, so one made of blanks is accepted. It goes into the
// source and, a second time, into the request itself.
std::expected<FormRequest, std::string> read_account_form(const FormTexts& texts) {
  // A password keeps its blanks.
  const std::string& password = texts.third;
  if (texts.address.empty() || texts.second.empty() || password.empty())
    return std::unexpected("Fill in the server address, username and password.");
  return FormRequest{jobs::XtreamSource{texts.address, texts.second, password, std::nullopt}, password};
}

// std::get throws when the source holds another type, so this must only get sources that the
// entry's `takes` accepts. The same holds for account_sign_in and account_update.
std::vector<std::string> account_secrets(const jobs::JobSource& source) {
  const auto& x = std::get<jobs::XtreamSource>(source);
  std::vector<std::string> out;
  jobs::add_secret(out, x.password);
  // The fallback link can carry credentials of its own, so they join the words to be masked.
  if (x.fallback_link) jobs::add_link_secrets(out, *x.fallback_link);
  return out;
}

// The flag says whether the sign-in may go on, the text is the line to show. A panel that fails
// without refusing the account still passes when there is a fallback link, with an empty line.
SignInAnswer account_sign_in(const jobs::JobSource& source) {
  const auto& x = std::get<jobs::XtreamSource>(source);
  const std::vector<std::string> secrets = account_secrets(source);
  const auto client = xtream::new_xtream_client(x.server, x.username, x.password);
  const Result<xtream::XtreamAccount> login = xtream::xtream_login(client);
  if (login) return {true, http::mask_credentials(xtream_account_line(login), secrets)};
  // Sign-in falls back to an account link's playlist file unless the panel refused the account.
  if (x.fallback_link && login.error().kind() != CoreError::Kind::LoginRefused) return {true, {}};
  return {false, jobs::account_login_refusal(login.error(), secrets)};
}

// Joins the kind, username and password with line feeds. The server address is not part of it, so
// one account reached through two addresses has a single identity. A blank username or password
// gives none, as unrelated playlists would otherwise share one.
std::optional<std::string> account_identity(const Playlist& playlist, const SecretOf& secret) {
  if (!playlist.username || is_blank(*playlist.username)) return std::nullopt;
  const auto password = secret();
  if (!password || is_blank(*password)) return std::nullopt;
  return "xtream\n" + *playlist.username + "\n" + *password;
}

// ---- the update's road ----

// A panel's film and series lists came with its channels (and said so as they began).
jobs::RoadTail account_tail(const jobs::XtreamSource& src, Status films, Status series) {
  // The two list outcomes are moved into the tail, but `src` is captured by reference, so the
  // job's source must outlive the tail. A failed film or series list becomes a warning here and
  // does not fail the job.
  return jobs::RoadTail{
      .vod_lists =
          [films = std::move(films), series = std::move(series)](jobs::JobRun& job, jobs::Rows&) {
            jobs::VodWarnings out;
            if (!films) out.films = "The film list did not load (" + job.short_text(films.error()) + ")";
            if (!series) out.series = "The series list did not load (" + job.short_text(series.error()) + ")";
            return out;
          },
      .guide =
          [&src](jobs::JobRun& job, const jobs::Rows& rows, jobs::GuideWindow window) {
            // A link the person typed stands in for the panel's own guide, as on the other roads.
            const std::optional<std::string> typed = jobs::stored_guide_url(job, rows.playlist_id);
            return jobs::guide_from_url(job, rows.playlist_id,
                                        typed ? *typed : jobs::xtream_guide_url(src.server, src.username, src.password),
                                        window);
          },
  };
}

// Runs in a fixed order: address check, login, lists, then finish_job with the tail. The address
// check needs "://" in the text, so a bare host with a port is not turned away for what stands
// before its colon.
jobs::JobResult<jobs::JobSummary> account_update(jobs::JobRun& job, const jobs::JobSource& source) {
  const auto& src = std::get<jobs::XtreamSource>(source);
  // The panel failed at the login or the channel list: a new playlist may still come from its playlist file.
  auto fall_back = [&](const CoreError& error) -> jobs::JobResult<jobs::JobSummary> {
    // Built before the playlist file is tried, because this sentence is also the answer when that
    // file fails.
    std::string sentence = job.describe(error);
    // No panel answers there: the server's own page for an address it does not know, not a missing playlist.
    if (error.kind() == CoreError::Kind::Network && jobs::status_code_of(error.detail()) == 404)
      sentence = std::string(jobs::kNoPanelHere);
    // An existing playlist does not fall back, as its replacement would be a new row of the M3U
    // kind. A refused account does not either, and without a link there is nothing to try.
    if (job.existing_id || error.kind() == CoreError::Kind::LoginRefused || !src.fallback_link)
      return jobs::failed(std::move(sentence));
    job.step("The panel gave no channel list: downloading the playlist file…");
    jobs::M3uLink link = jobs::m3u_link(*src.fallback_link, src.password);
    // The account's password stays in the credential store for the playlist that replaces it.
    link.keep_secret = true;
    auto rows = jobs::import_m3u_link(job, std::nullopt, link, PlaylistKind::M3U);
    // Reports the panel's failure, not the file's: the panel is what the person asked for.
    if (!rows) return jobs::failed(std::move(sentence));
    return jobs::finish_job(job, std::move(*rows), jobs::link_tail(std::move(link)));
  };

  // Asked of no server: a panel speaks http or https only.
  if (const auto scheme = http::address_scheme(trim(src.server));
      scheme && *scheme != "http" && *scheme != "https" && src.server.find("://") != std::string::npos)
    return jobs::failed("A server address starts with http:// or https://: this one starts with " + *scheme + "://.");
  job.step("Checking the account…");
  const auto client = xtream::new_xtream_client(src.server, src.username, src.password);
  // Kept apart until the login's cuts can be added to the rows' own, further down.
  TextCuts login_cuts;
  auto account = xtream::xtream_login(client, &login_cuts);
  if (!account) return fall_back(account.error());

  job.step("Downloading the channel list…");
  Db& db = *job.db;
  // A new playlist's row is made when its first rows are to be stored, as on a link's road.
  const auto playlist = [&]() -> Result<int64_t> {
    int64_t id = 0;
    if (job.existing_id) {
      id = *job.existing_id;
      // An existing playlist keeps its row and has its lists marked pending before new rows
      // arrive; a failure here stops the store.
      KR_TRY_VOID(mark_lists_pending(db, id));
    } else {
      KR_TRY_ASSIGN(id, jobs::add_job_playlist(db, job.name, PlaylistKind::Xtream, src.server, src.username));
      job.created(id, false);
    }
    (void)set_playlist_timezone(db, id, account->timezone);
    // The timezone's result is dropped on purpose: failing to save it does not cost the person the
    // channel list.
    return id;
  };
  jobs::Rows rows;
  rows.m3u = std::make_unique<M3uStore>(db, playlist);
  // The channels land as soon as their list is in, while the films download.
  const auto channels_in = [&]() -> Status {
    // The id is filled in first because land_channels works from `rows`.
    KR_TRY_ASSIGN(rows.playlist_id, rows.m3u->playlist_id());
    return jobs::land_channels(job, rows);
  };
  auto lists = store_xtream_lists(*rows.m3u, client, channels_in, [&](const std::string& s) { job.step(s); });
  // An error at this level comes from the store or from landing the channels, not from the panel,
  // so the playlist file is not tried.
  if (!lists) return jobs::failed(job.display(lists.error()));
  rows.cuts += login_cuts;
  rows.cuts += lists->cuts;
  // The panel's own failure arrives inside the result instead, and this one can fall back.
  if (!lists->channels) {
    // A row made for the channels that came before the failure keeps the reason instead.
    if (job.created_id) return jobs::failed(job.describe(lists->channels.error()));
    // The store is released before fall_back starts another import with the same job.
    rows.m3u.reset();
    return fall_back(lists->channels.error());
  }
  // Reached with a loaded channel list; films and series may still have failed, and their outcomes
  // travel on in the tail.
  return jobs::finish_job(job, std::move(rows), account_tail(src, std::move(lists->films), std::move(lists->series)));
}

// Without a secret the resolver is given no account at all, not one with an empty password. A
// missing username does become empty text.
std::optional<std::string> account_stream_address(const StreamRef& ref, const Playlist& playlist,
                                                  const std::optional<std::string>& secret) {
  std::optional<xtream::XtreamAccountRef> account;
  if (secret) account = xtream::XtreamAccountRef{playlist.url, playlist.username.value_or(""), *secret};
  return xtream::resolve_xtream_ref(ref.text(), account);
}

// A missing username or password is answered here, before any request is made.
Result<std::vector<Episode>> account_episodes(ProviderReach& reach, const std::string& series_key, TextCuts* cuts) {
  if (reach.username.empty() || !reach.secret)
    return std::unexpected(CoreError::message("The password for this playlist is missing"));
  return account_series_episodes(XtreamAccount{reach.address, reach.username, *reach.secret}, reach.playlist_id,
                                 series_key, cuts);
}

// Looks at the secret alone; an empty username is caught later, in account_episodes.
bool account_reachable(const ProviderReach& reach) { return reach.secret.has_value(); }

// The answer holds a username, a link and a password, and the edited playlist's kind decides which
// of the first two is set.
KeptSignIn account_kept(const FormRequest& request, const Provider& edited) {
  const auto& x = std::get<jobs::XtreamSource>(request.source);
  // An account link typed for an M3U playlist stays an M3U link: its channels keep their keys.
  if (edited.secret == SecretKind::LinkPassword) return {std::nullopt, x.fallback_link, x.password};
  return {x.username, std::nullopt, x.password};
}

// Stricter than xtream_source: empty text counts as missing, so half an account is not checked.
std::optional<AccountCheck> account_of_playlist(const Playlist& playlist, const std::optional<std::string>& secret) {
  if (!playlist.username || playlist.username->empty() || !secret || secret->empty()) return std::nullopt;
  return AccountCheck{playlist.url, *playlist.username, *secret};
}

}  // namespace

// The designated initialisers must follow the order in which Provider declares its fields, or this
// does not compile. `takes` is what makes the std::get calls in the other functions valid.
// `form_tab` is the table's sort key, lowest first.
template <>
Provider provider_entry<PlaylistKind::Xtream>() {
  return Provider{
      .kind = PlaylistKind::Xtream,
      .form_kind = "xtream",
      .label = "Xtream Codes",
      .report_word = "Xtream",
      .road = StreamRoad::Account,
      .secret = SecretKind::AccountPassword,
      .secret_subject = "The password for “",
      .secret_name = "Password",
      .type_in_options = "Type the username and password in Options",
      .secret_with_user_name = true,
      .checking = "Checking the account…",
      .backs_up_guide_link = false,
      .job_source = xtream_source,
      .backup_item = account_item,
      .read_backup_item = read_account_item,
      .read_form = read_account_form,
      .named_by_link = false,
      .check_sign_in = account_sign_in,
      .sync_identity = account_identity,
      .takes = [](const jobs::JobSource& source) { return std::holds_alternative<jobs::XtreamSource>(source); },
      .secrets = account_secrets,
      .update = account_update,
      .form_label = "Xtream Codes",
      .form_fields = "XtreamFields",
      .form_note = kLoginKeptNote,
      .sign_in_again = "AccountSignInAgain",
      .stream_address = account_stream_address,
      .session = nullptr,
      .series_episodes = account_episodes,
      .reachable = account_reachable,
      .kept_sign_in = account_kept,
      .masked_words = no_masked_words,
      .check_asks_secret = always_asks_secret,
      .account_to_check = account_of_playlist,
      .form_tab = 0,
  };
}

}  // namespace kr

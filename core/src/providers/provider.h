#pragma once

// The one seam between the program and a provider kind: what the update job, playback, the films pages, the
// playlist editor, the backup, sync and the reports ask of an Xtream account, a portal or an M3U link. Each kind
// answers in its own file of this folder, and `providers/table.cpp` makes an entry for each row of the kinds'
// list (`KR_PLAYLIST_KINDS`, db/playlists.h); a new kind is its own folder beside xtream/, stalker/ and m3u/,
// its file here and its row in that list (and its request in `jobs::JobSource`).

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/field_caps.h"
#include "db/playlists.h"
#include "db/stream_ref.h"
#include "db/vod.h"
#include "jobs/playlist_job.h"
#include "jobs/update_road.h"
#include "providers/account_lines.h"
#include "providers/reach.h"

namespace kr {

// What the credential store keeps for a playlist of the kind.
enum class SecretKind {
  LinkPassword,     // the password taken out of its link (none for a plain link)
  AccountPassword,  // an account's password; the user name is in the library
  DeviceRecord,     // a box's device record; its MAC address is in the library
};

// A playlist's secret when it is asked for: the lookup may be slow, so each kind asks only when it needs it.
using SecretOf = std::function<std::optional<std::string>()>;

// A backup's sealed item read back: the user name the library keeps and the secret for the credential store.
struct BackupCredentials {
  std::optional<std::string> username;
  std::optional<std::string> secret;
};

// What signing in asked of the provider: whether the request is taken, and the line that says how the account
// stands or why it was refused (empty when nothing was asked).
struct SignInAnswer {
  bool taken = false;
  std::string line;
};

// The add form's texts as the form has tidied them.
struct FormTexts {
  std::string address;  // a server's or a portal's address
  std::string second;   // a user name, a MAC address
  std::string third;    // a password as typed (it keeps its blanks), a serial number
  std::string fourth;   // a device id
  std::string link;     // the fourth text as a playlist link (a path made a file link)
};
// A form that passed its kind's checks: the update's road and what the credential store is to keep.
struct FormRequest {
  jobs::JobSource source;
  std::optional<std::string> secret;
};

// What a kind whose road asks its provider (`StreamRoad::Portal`) answers through its session, on a worker.
// A sentence comes back for the user; it shows none of the session's secrets.
struct SessionCalls {
  // A new session with the playlist's provider.
  Result<ProviderSessionPtr> (*connect)(const ProviderReach& reach);
  // The address the provider gives for one of the kind's references.
  std::expected<std::string, std::string> (*stream_link)(ProviderSession& session, const StreamRef& ref);
  // The address of the programme of `channel_id` from `start` (Unix seconds, the playlist's offset applied).
  std::expected<std::string, std::string> (*archive_link)(ProviderSession& session, const std::string& channel_id,
                                                          int64_t start);
  // The editor's line on how the box stands with the provider, or why it could not be reached.
  std::string (*account_line)(const Result<ProviderSessionPtr>& session, const ProviderReach& reach);
};

// What signing in again from the playlist editor keeps: the library's part and the credential store's.
struct KeptSignIn {
  std::optional<std::string> username;  // an account's user name, a box's MAC address
  std::optional<std::string> url;       // a link, without its password in the clear
  std::optional<std::string> secret;    // a password, a device record
};

struct Provider {
  PlaylistKind kind;
  std::string_view form_kind;    // the add form's id of the kind
  std::string_view label;        // the playlist row's kind
  std::string_view report_word;  // the diagnostic report's kind
  // How the kind's own references play; also where a series' missing episodes and a film's details are
  // asked: of the account (Account), of the portal (Portal), or nowhere (AsIs).
  StreamRoad road;
  SecretKind secret;
  // The playlist editor's sign-in-again block and the playlist row's note.
  std::string_view secret_subject;   // "The password for “" and the playlist's name and "”"
  std::string_view secret_name;      // the toast once it is typed again: "Password saved: …"
  std::string_view type_in_options;  // the row's note while the library lacks it
  bool secret_with_user_name;        // the user name is typed again with it
  std::string_view checking;         // while sign-in asks the provider
  // The backup's guide section lists the playlist's own guide link.
  bool backs_up_guide_link;

  // The update job's road for the playlist, with its secret put back.
  jobs::JobSource (*job_source)(const Playlist& playlist, const std::optional<std::string>& secret);
  // The backup's sealed item of the playlist's secret; none when it has none to carry.
  std::optional<std::string> (*backup_item)(const Playlist& playlist, const SecretOf& secret);
  // A sealed item read back; none when the item is not of the kind's form.
  std::optional<BackupCredentials> (*read_backup_item)(std::string_view item);
  // The add form's request of the kind, or the sentence that refuses the form.
  std::expected<FormRequest, std::string> (*read_form)(const FormTexts& texts);
  // An unnamed playlist is named after its link rather than its address.
  bool named_by_link;
  // Worker thread: signing in with a request on the kind's road (`source` holds the kind's own source).
  SignInAnswer (*check_sign_in)(const jobs::JobSource& source);
  // Sync: the text peers derive the playlist's account keys from, none when it takes no part. Every peer derives
  // the same keys from it, so a kind's text never changes; `secret` is asked only when the text holds it.
  std::optional<std::string> (*sync_identity)(const Playlist& playlist, const SecretOf& secret);
  // Whether a request is of this kind's own source.
  bool (*takes)(const jobs::JobSource& source);
  // The texts of a request that no sentence may show: its passwords, its link's secret values, a portal's MAC
  // address and device record.
  std::vector<std::string> (*secrets)(const jobs::JobSource& source);
  // The update job's road: from the provider to the rows the job's common tail lands (jobs/update_road.h).
  jobs::UpdateRoad update;
  // The add form's tab of the kind, the QML component of its fields (ui/components/<form_fields>.qml,
  // which submits `form_kind`), and the note under them.
  std::string_view form_label;
  std::string_view form_fields;
  std::string_view form_note;
  // The playlist editor's block that takes the kind's secret again (ui/screens/settings/<sign_in_again>.qml).
  std::string_view sign_in_again;
  // UI thread, waiting for nothing: the address of one of the kind's references, built from its playlist and
  // the playlist's secret; none when the secret is missing, or when the provider gives it (`road` Portal).
  std::optional<std::string> (*stream_address)(const StreamRef& ref, const Playlist& playlist,
                                               const std::optional<std::string>& secret);
  // The calls through the kind's session; none for a kind that makes no session.
  const SessionCalls* session;
  // Worker thread: a series' episodes as the provider lists them, connecting `reach.session` first when the
  // kind has one to make; an error for a kind that lists none (an M3U link's are in the library).
  // Episodes and seasons past their caps are counted in `cuts`.
  Result<std::vector<Episode>> (*series_episodes)(ProviderReach& reach, const std::string& series_key, TextCuts* cuts);
  // Whether the provider can be asked with what `reach` holds: an account needs its password, a portal a
  // session or its box's MAC address; a link is never asked.
  bool (*reachable)(const ProviderReach& reach);
  // The editor's sign-in again of a playlist of kind `edited`, with a request on this kind's road.
  KeptSignIn (*kept_sign_in)(const FormRequest& request, const Provider& edited);
  // What an update's texts must not show besides the credentials of links (a box's MAC address, which
  // cannot be mistaken for a word of a sentence; a password could be, so it is kept out at the source).
  std::vector<std::string> (*masked_words)(const jobs::JobSource& source);
  // The playlist editor's check of a kind without a session: whether it needs the credential store's secret,
  // and the account it signs in to with it; none when there is no account to check (a plain link).
  bool (*check_asks_secret)(const Playlist& playlist);
  std::optional<AccountCheck> (*account_to_check)(const Playlist& playlist, const std::optional<std::string>& secret);
  // The place of the kind's tab in the add form, from 0 at the left.
  int form_tab;
};

// The entry of `kind`; every kind has one.
const Provider& provider(PlaylistKind kind);
// The kind whose road a request takes: an account link typed as an M3U link signs in as an account.
const Provider& provider_of(const jobs::JobSource& source);
// The kind whose references take the road `ref` takes: an address plays as an M3U link's.
const Provider& provider_of(const StreamRef& ref);
// The kind whose add form id is `form_kind`; an id no kind has reads as an M3U link.
const Provider& provider_of_form(std::string_view form_kind);
// The kind a backup or the library names by its stored text exactly; none for a kind this program does not know.
const Provider* provider_named(std::string_view kind_text);
// A backup's sealed item read back by the kind whose form it has; nothing when it has none.
BackupCredentials read_backup_item(std::string_view item);
// Every kind, in the order of the add form's tabs.
std::span<const Provider> providers();

}  // namespace kr

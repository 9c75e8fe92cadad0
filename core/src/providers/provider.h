#pragma once

// The one seam between the program and a provider kind: what the update job, playback, the films pages, the
// playlist editor, the backup and the reports ask of an Xtream account, a portal or an M3U link. Each kind
// answers in its own file of this folder, and `providers/table.cpp` lists the kinds; a new kind is its own
// folder beside xtream/, stalker/ and m3u/, its file here and its row in the table.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/playlists.h"
#include "db/stream_ref.h"
#include "jobs/playlist_job.h"

namespace kr {

// What the credential store keeps for a playlist of the kind.
enum class SecretKind {
  LinkPassword,     // the password taken out of its link (none for a plain link)
  AccountPassword,  // an account's password; the user name is in the library
  DeviceRecord,     // a box's device record; its MAC address is in the library
};

// A playlist's secret when it is asked for: the lookup may be slow, so each kind asks only when it needs it.
using SecretOf = std::function<std::optional<std::string>()>;

struct Provider {
  PlaylistKind kind;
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
};

// The entry of `kind`; every kind has one.
const Provider& provider(PlaylistKind kind);
// Every kind, in the table's order.
std::span<const Provider> providers();

}  // namespace kr

#pragma once
// The playlist update job: adds a playlist or refreshes one from its provider, on a worker thread with a
// library connection of its own. It reports through a progress callback that never blocks; the UI side
// turns the messages into the window's status line.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/field_caps.h"
#include "base/text.h"
#include "epg/xmltv.h"
#include "stalker/device.h"

namespace kr::jobs {

struct XtreamSource {
  std::string server;  // as typed
  std::string username;
  std::string password;
  // A playlist link to import instead when the panel gives no channel list. It never holds the password:
  // the job adds `password` when it fetches the link.
  std::optional<std::string> fallback_link;
};
struct M3uSource {
  std::string url;  // as stored: a link keeps no password in the clear (strip_link_password)
  // The saved password of the link, put back into it only when it is fetched.
  std::optional<std::string> password;
};
struct StalkerSource {
  std::string portal;  // as typed
  std::string mac;     // as typed
  Device device;
};
using JobSource = std::variant<XtreamSource, M3uSource, StalkerSource>;

struct GuideCounts {
  uint64_t channels = 0;
  uint64_t programmes = 0;
  uint64_t matched_channels = 0;
  // The matched channels that have a programme to show; when it was not counted, the matched ones stand in.
  std::optional<uint64_t> shown_channels;
  // The guide had no programmes, or stopped before its end: the playlist's own guide, of this many (never
  // none), stayed.
  bool kept = false;
  uint64_t kept_programmes = 0;
  // Why it stayed, when the guide came but was cut short (the reader's sentence, no full stop).
  std::optional<std::string> kept_because;
  // Programmes of the guide that lie wholly before or after the guide's window.
  uint64_t before_window = 0;
  uint64_t after_window = 0;
  // Malformed XML ended the guide early: where and why, and the programmes of the playlist's own guide that
  // stayed for what it did not reach.
  std::optional<GuideCut> cut;
  uint64_t kept_unreached = 0;
  // The guide's texts cut or left out by the reader's caps.
  TextCuts cuts;
  // Programmes left out for times that cannot be (before 1970, after 2100, longer than 31 days).
  uint64_t impossible_times = 0;
};
// Either the guide import's counts or the reason why the playlist has no guide (no trailing full stop).
using GuideOutcome = std::variant<GuideCounts, std::string>;

struct JobSummary {
  GuideOutcome guide;
  std::optional<std::string> warning;
  int64_t playlist_id = 0;
  uint32_t channel_count = 0;
  uint32_t group_count = 0;
  uint32_t film_count = 0;
  uint32_t series_count = 0;
};

struct StepMessage {
  std::string text;
};
struct CreatedMessage {
  int64_t playlist_id = 0;
  bool plain = false;  // an M3U playlist: no secret to keep
};
struct FailedMessage {
  std::string text;
};
struct DoneMessage {
  JobSummary summary;
};
using JobMessage = std::variant<StepMessage, CreatedMessage, FailedMessage, DoneMessage>;

// Called on the worker thread for each message; must not block.
using JobProgress = std::function<void(JobMessage)>;

// The job itself runs on the road of its kind: refresh_playlist and run_playlist_job are in providers/update.h.

// What a provider may make an update spend: the unpacked size of a playlist (the guide's cap), and how
// long a list or a guide may send nothing before the update gives up on it. Tests lower them.
struct JobLimits {
  uint64_t max_list_bytes = 1024ull * 1024 * 1024;
  std::chrono::milliseconds stall{90'000};
};
void set_job_limits_for_tests(const JobLimits& limits);

// User wording of provider and network errors.
std::string describe_load_error(const CoreError& error);
// The error with each of `secrets` masked in the text that came from outside.
CoreError masked_error(const CoreError& error, const std::vector<std::string>& secrets);
// Why an account's login failed, in the words an added account's first update uses.
std::string account_login_refusal(const CoreError& error, const std::vector<std::string>& secrets);
// Where a guide came from, for the sentence of a failure that names it.
enum class GuideSource { Address, Portal };
// Why a guide could not be taken (no trailing full stop). `head` is the first bytes of a downloaded answer.
std::string describe_guide_error(const CoreError& error, GuideSource source, std::string_view head = {});
// The note of a guide read whole that landed no programme although it held some: they all lie outside the
// window, which a computer clock far off explains; none when that is not the case.
std::optional<std::string> guide_window_note(const GuideCounts& counts);
// The note of a guide that malformed XML ended early: where, why, and what stayed of the playlist's own guide.
std::optional<std::string> guide_cut_note(const GuideCounts& counts);
// The note of programmes left out for their times; none when there were none.
std::optional<std::string> guide_times_note(const GuideCounts& counts);
std::string short_error_text(const CoreError& error);
std::optional<uint16_t> status_code_of(std::string_view text);

// A playlist link as the library keeps it, and the same link with the password put back (what is fetched):
// an Xtream account link (get.php or xmltv.php) is kept without its password parameter, which goes back after
// the user name; any other http(s) link keeps "***" where its password was (a `password` query value, the
// password of its user part), which the password takes again. A link without a password comes back unchanged.
std::string strip_link_password(std::string_view link);
std::string add_link_password(std::string_view link, std::string_view password);

// What a reader's caps took, in the sentence of a finished list: said whenever a provider's field was past its cap,
// so that a cut title is never taken for the provider's own. None when they took nothing.
std::optional<std::string> text_cuts_note(const TextCuts& cuts);

// "1,234,567" (base/text.h), as the job's sentences write their counts.
using ::kr::format_count;

// An M3U link holding no account that the server refused (401, 403).
inline constexpr std::string_view kRefusedWithoutAccount =
    "The server refused to give out the playlist at this link. Check the link, or ask your provider for the one "
    "meant for apps.";
// An Xtream server whose player_api.php is not there (404).
inline constexpr std::string_view kNoPanelHere =
    "No Xtream Codes panel answers at this server address (error 404). Check the address: use the one your "
    "provider gave for apps, with its port.";
// A count a person reads: "1 film", "1,234 films".
std::string count_text(uint64_t n, std::string_view one, std::string_view many);
// "1,234 channels in 56 groups", "1 channel in 1 group".
std::string format_channel_group_counts(uint64_t channels, uint64_t groups);
// The sentence shown for a finished job: "Ready: … TV guide for 1,200 of them."
std::string job_ready_text(const JobSummary& summary);

}  // namespace kr::jobs

#pragma once
// Every setting the program keeps in the library's settings table: its key, its type (which says how a
// stored text reads) and its default. A stored library or a restored backup reads through these rules, so a
// rule changes only with a migration of what is stored.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.h"

namespace kr::setting {

// On only for "1"; absent or unreadable gives the default.
struct Switch {
  std::string_view name;
  bool fallback;
};
// Off only for "0"; absent, empty or unreadable is on.
struct OffOnlyForZero {
  std::string_view name;
};
// An entry of a list of `count`: an unsigned decimal with one optional "+"; anything else, absent or past the
// end gives the default.
struct Index {
  std::string_view name;
  size_t fallback;
  size_t count;
};
// An entry of a list of `count` as `parse_choice` reads it: anything else gives 0.
struct Choice {
  std::string_view name;
  size_t count;
};
// A whole decimal number, read by the type its reader asks for (`parse_decimal`, `parse_decimal_i64`).
struct Number {
  std::string_view name;
};
// Text kept as written; absent or unreadable gives none.
struct Text {
  std::string_view name;
};

// Playback.
inline constexpr Index kPicture{"picture", 0, 5};
inline constexpr Index kBuffer{"buffer", 1, 3};
inline constexpr Index kSeekBack{"seek_back", 1, 5};
inline constexpr Index kSeekForward{"seek_forward", 2, 6};
inline constexpr Index kInfoTimeout{"info_timeout", 1, 4};
// 1 is a player on this system, 2 one of another system (kept as stored, shown as not available here).
inline constexpr Index kExternalPlayer{"external_player", 0, 3};
inline constexpr Switch kSubsOn{"subs_on", false};
inline constexpr Switch kHwdec{"hwdec", true};
inline constexpr Switch kAutoplayNext{"autoplay_next", true};
inline constexpr Switch kResumeLast{"resume_last", true};
// Language codes joined by ","; none lets the channel choose.
inline constexpr Text kAudioLang{"audio_lang"};

// Appearance and general.
inline constexpr Index kAccent{"accent", 0, 8};
inline constexpr Index kTextSize{"text_size", 1, 3};
inline constexpr Switch kShowClock{"show_clock", true};
inline constexpr Switch kRememberSearches{"remember_searches", true};
inline constexpr Index kRemindBefore{"remind_before", 1, 6};

// Channels.
inline constexpr Switch kShowNumbers{"show_numbers", true};
inline constexpr Switch kShowLogos{"show_logos", true};
inline constexpr Switch kTidyPrefixes{"tidy_prefixes", false};
inline constexpr Switch kTidySuffixes{"tidy_suffixes", false};
// The sort reads it as a choice of 256; the Channels section shows the signed number as stored.
inline constexpr Choice kChannelSort{"channel_sort", 256};

// Playlist updates and the guide.
inline constexpr Switch kUpdateOnStart{"update_on_start", false};
inline constexpr Choice kUpdateEvery{"update_every", 4};
inline constexpr Switch kDimPast{"dim_past", true};

// Profiles and parental control.
inline constexpr Switch kAskWho{"ask_who", true};
inline constexpr Number kActiveProfile{"active_profile"};
inline constexpr Switch kProtectSettings{"protect_settings", false};
inline constexpr OffOnlyForZero kProtectPlaylists{"protect_playlists"};
// A backup names the entries (`kUnlockDurationNames`), a stored number past the end as the last one.
inline constexpr Index kUnlockDuration{"unlock_duration", 2, 6};

// Recording.
// An absolute folder; anything else gives the default folder.
inline constexpr Text kRecFolder{"rec_folder"};
inline constexpr Number kRecPadBefore{"rec_pad_before"};
inline constexpr Number kRecPadAfter{"rec_pad_after"};

// Keys: a JSON object of key names to action ids, only where they differ from the built-in keys.
inline constexpr Text kKeysLive{"keys_live"};
inline constexpr Text kKeysVod{"keys_vod"};

// Films and series.
inline constexpr Text kTrailerWatchPage{"trailer_watch_page"};
// One key per followed series: the prefix, then the series reference; the value is the episodes known.
inline constexpr std::string_view kFollowPrefix = "follow:";
std::string follow_key(std::string_view reference);

// The demo provider's account, when it is not the built-in one.
inline constexpr Text kDemoUser{"demo_user"};
inline constexpr Text kDemoPassword{"demo_password"};

// What a stored text (none: absent or unreadable) reads as.
bool parse(const Switch& key, std::optional<std::string_view> stored);
bool parse(const OffOnlyForZero& key, std::optional<std::string_view> stored);
size_t parse(const Index& key, std::optional<std::string_view> stored);
size_t parse(const Choice& key, std::optional<std::string_view> stored);

// The stored text, or none when it is absent or cannot be read.
std::optional<std::string> stored_text(Db& db, std::string_view name);

bool read(Db& db, const Switch& key);
bool read(Db& db, const OffOnlyForZero& key);
size_t read(Db& db, const Index& key);
size_t read(Db& db, const Choice& key);
std::optional<std::string> read(Db& db, const Text& key);
// A number by the reader's type: none for text that is no such number.
std::optional<uint32_t> read_u32(Db& db, const Number& key);
std::optional<int32_t> read_i32(Db& db, const Number& key);
std::optional<int64_t> read_i64(Db& db, const Number& key);

// A switch is written "1" or "0", an index or number in decimal; no text deletes the key.
Status write(Db& db, const Switch& key, bool on);
Status write(Db& db, const OffOnlyForZero& key, bool on);
Status write(Db& db, const Index& key, int64_t index);
Status write(Db& db, const Choice& key, int64_t index);
Status write(Db& db, const Number& key, int64_t value);
Status write(Db& db, const Text& key, const std::optional<std::string>& text);

// The switches and lists the window names by key (the settings pages' toggles and choices).
const Switch* find_switch(std::string_view name);
const Index* find_index(std::string_view name);

}  // namespace kr::setting

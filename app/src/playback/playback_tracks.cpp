/*
 * Builds what the track panel shows: audio and subtitle rows, picture size, speed and the sleep
 * timer's text. refresh_track_panel walks mpv's track list by position, read_track_list turns an
 * entry into a TrackInfo, and the row builders label it through describe_track before a
 * TrackRowModel offers the rows to the view. Rows carry mpv's track id, which is not the position
 * in the list. The sleep label has its own path, sleep_timer_text, so it can be renewed without
 * reading the tracks again.
 */
#include "playback/playback_tracks.h"

#include <QVariantMap>
#include <cmath>

#include "base/clock.h"
#include "base/text.h"
#include "playback/mpv_names.h"
#include "playback/playback.h"
#include "player_screen.h"

namespace kr {

namespace {

// Codes are lower case, as language_name compares them after lowering its input. A null `two`
// means no two-letter code, and a null second entry in `three` means one three-letter form.
struct Language {
  const char* name;
  const char* two;
  const char* three[2];
};
// Languages with two three-letter forms list both, so "ger" and "deu" both read German. The last
// row gives the "und" and "unk" codes the same text as a track without a code.
constexpr Language kLanguages[] = {
    {"English", "en", {"eng", nullptr}},    {"French", "fr", {"fre", "fra"}},
    {"Arabic", "ar", {"ara", nullptr}},     {"Spanish", "es", {"spa", nullptr}},
    {"German", "de", {"ger", "deu"}},       {"Italian", "it", {"ita", nullptr}},
    {"Portuguese", "pt", {"por", nullptr}}, {"Turkish", "tr", {"tur", nullptr}},
    {"Dutch", "nl", {"dut", "nld"}},        {"Russian", "ru", {"rus", nullptr}},
    {"Polish", "pl", {"pol", nullptr}},     {"Hindi", "hi", {"hin", nullptr}},
    {"Urdu", "ur", {"urd", nullptr}},       {"Persian", "fa", {"per", "fas"}},
    {"Hebrew", "he", {"heb", nullptr}},     {"Chinese", "zh", {"chi", "zho"}},
    {"Japanese", "ja", {"jpn", nullptr}},   {"Korean", "ko", {"kor", nullptr}},
    {"Swedish", "sv", {"swe", nullptr}},    {"Norwegian", "no", {"nor", nullptr}},
    {"Danish", "da", {"dan", nullptr}},     {"Finnish", "fi", {"fin", nullptr}},
    {"Greek", "el", {"gre", "ell"}},        {"Romanian", "ro", {"rum", "ron"}},
    {"Hungarian", "hu", {"hun", nullptr}},  {"Czech", "cs", {"cze", "ces"}},
    {"Amazigh", nullptr, {"ber", "zgh"}},   {"Unknown language", nullptr, {"und", "unk"}},
};

// Channel counts without a usual name are spelled out: 4 gives "4 channels".
std::string layout_text(int64_t channels) {
  switch (channels) {
    case 1:
      return "Mono";
    case 2:
      return "Stereo";
    case 6:
      return "5.1";
    case 8:
      return "7.1";
    default:
      return std::to_string(channels) + " channels";
  }
}

// Position 1 and "lang" give "track-list/1/lang"; positions count from 0.
std::string track_field(int64_t position, const char* field) {
  return "track-list/" + std::to_string(position) + "/" + field;
}

}  // namespace

// The length picks which codes are compared, and case does not matter: "FRA" gives French. A code
// not in the table is shown in capitals, so "en-US", with five characters, becomes "EN-US".
std::string language_name(const std::optional<std::string>& code) {
  if (!code) return "Unknown language";
  const std::string lower = ascii_lower(*code);
  for (const Language& l : kLanguages) {
    if (lower.size() == 2 && l.two && lower == l.two) return l.name;
    if (lower.size() == 3) {
      for (const char* three : l.three) {
        if (three && lower == three) return l.name;
      }
    }
  }
  return ascii_upper(*code);
}

// None for video and other types, and for an entry without a type or an id, because a row could
// not select it. The remaining fields may be missing; describe_track leaves out what it lacks.
std::optional<TrackInfo> read_track_list(Player& player, int64_t position) {
  const auto type = player.get_string_property(track_field(position, "type"));
  if (!type || (*type != "audio" && *type != "sub")) return std::nullopt;
  const auto id = player.get_int_property(track_field(position, "id"));
  if (!id) return std::nullopt;
  TrackInfo t;
  t.id = *id;
  t.audio = *type == "audio";
  t.language = player.get_string_property(track_field(position, "lang"));
  t.title = player.get_string_property(track_field(position, "title"));
  t.codec = player.get_string_property(track_field(position, "codec"));
  t.channel_count = player.get_int_property(track_field(position, "demux-channel-count"));
  t.selected = player.get_flag_property(track_field(position, "selected")).value_or(false);
  return t;
}

// A French audio track titled "Commentary" with 6 channels and codec ac3 reads "French ·
// Commentary · 5.1 · AC3". A blank title is skipped, and the channel layout is given for audio
// tracks alone.
std::string describe_track(const TrackInfo& track) {
  std::vector<std::string> parts{language_name(track.language)};
  if (track.title && !trim(*track.title).empty()) parts.push_back(*track.title);
  if (track.audio && track.channel_count && *track.channel_count > 0)
    parts.push_back(layout_text(*track.channel_count));
  if (track.codec) parts.push_back(ascii_upper(*track.codec));
  std::string label;
  for (const std::string& p : parts) {
    // Tests the label and not the position, so an empty first part, from an empty language code,
    // leaves no leading separator.
    if (!label.empty()) label += " · ";
    label += p;
  }
  return label;
}

std::vector<TrackRowData> audio_track_rows(const std::vector<TrackInfo>& tracks) {
  std::vector<TrackRowData> rows;
  for (const TrackInfo& t : tracks) {
    if (t.audio) rows.push_back({describe_track(t), static_cast<int32_t>(t.id), t.selected});
  }
  return rows;
}

// "Off" stays first with id 0, which no mpv track has, as their ids start at 1. It counts as
// selected until a selected subtitle track is met, so an empty list still shows a choice.
std::vector<TrackRowData> subtitle_track_rows(const std::vector<TrackInfo>& tracks) {
  std::vector<TrackRowData> rows{{"Off", 0, true}};
  for (const TrackInfo& t : tracks) {
    if (t.audio) continue;
    rows.push_back({describe_track(t), static_cast<int32_t>(t.id), t.selected});
    if (t.selected) rows[0].selected = false;
  }
  return rows;
}

// Compares with a tolerance, since a speed read back as a double need not equal the table's value
// exactly. No report counts as 1.0, and a speed that matches no choice gives index 2.
int speed_choice_index(std::optional<double> speed) {
  const double v = speed.value_or(1.0);
  for (size_t i = 0; i < std::size(kSpeedChoices); ++i) {
    if (std::fabs(kSpeedChoices[i] - v) < 0.01) return static_cast<int>(i);
  }
  return 2;
}

std::string sleep_timer_label(std::optional<int64_t> sleep_until_ms, int64_t now_unix_ms) {
  if (!sleep_until_ms) return "";
  // A time already past counts as 0 and not as a negative rest.
  const int64_t r = std::max<int64_t>(0, *sleep_until_ms - now_unix_ms);
  if (r >= 1 && r <= 60000) return "Stops in 1 minute";
  // Rounds up to whole minutes: 60001 ms gives 120000 / 60000 = 2, and 90000 ms also gives 2. Up
  // to 60000 ms the singular text above applies.
  return "Stops in " + std::to_string((r + 59999) / 60000) + " minutes";
}

// Rebuilds everything from the player's present answers and hands over new models instead of
// changing the old ones. Without a track count the audio list is empty and the subtitles hold just
// "Off".
void refresh_track_panel(PlayerScreen& window, const AppStateBox& state, const PlaybackState& playback,
                         Player& player) {
  const int64_t count = player.get_int_property(mpv::kTrackCount).value_or(0);
  std::vector<TrackInfo> tracks;
  for (int64_t n = 0; n < count; ++n) {
    // Skipped entries leave no gap in the rows, which is why a row keeps its track id.
    if (auto t = read_track_list(player, n)) tracks.push_back(*t);
  }
  window.set_audio_track_rows(std::make_shared<TrackRowModel>(audio_track_rows(tracks)));
  window.set_subtitle_track_rows(std::make_shared<TrackRowModel>(subtitle_track_rows(tracks)));
  window.set_picture_size_index(static_cast<int>(load_playback_number(state, setting::kPicture)));
  window.set_speed_index(speed_choice_index(player.get_double_property(mpv::kSpeed)));
  window.set_sleep_timer_index(playback.sleep_timer_choice);
  sleep_timer_text(window, playback);
}

// The stop time is in Unix milliseconds, so it is compared with now_ms and not with the monotonic
// clock. With no stop time set, this clears the label.
void sleep_timer_text(PlayerScreen& window, const PlaybackState& playback) {
  window.set_sleep_timer_label(QString::fromStdString(sleep_timer_label(playback.sleep_until_ms, now_ms())));
}

// A flat list: a valid parent is itself a row, and rows have no children.
int TrackRowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TrackRowModel::data(const QModelIndex& index, int role) const {
  // Guards the vector access below; an index outside the rows gives an empty value.
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size()) return {};
  const TrackRowData& r = rows_[static_cast<size_t>(index.row())];
  const QString label = QString::fromStdString(r.label);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::UserRole + 1:
      return label;
    case Qt::UserRole + 2:
      return r.track_id;
    case Qt::UserRole + 3:
      return r.selected;
    // The whole row as one map, under the same keys as the single roles.
    case Qt::UserRole + 4:
      return QVariantMap{{"label", label}, {"track_id", r.track_id}, {"selected", r.selected}};
    default:
      return {};
  }
}

// The numbers must match the cases in data(), and the names are what the view's delegates bind to.
QHash<int, QByteArray> TrackRowModel::roleNames() const {
  return {{Qt::UserRole + 1, "label"},
          {Qt::UserRole + 2, "track_id"},
          {Qt::UserRole + 3, "selected"},
          {Qt::UserRole + 4, "row"}};
}

}  // namespace kr

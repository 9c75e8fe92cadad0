#pragma once
// The audio and subtitle tracks of what plays, their readable labels, and the sound and picture panel's
// lists and choices; the sleep-timer label.

#include <QAbstractListModel>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "playback/playback_state.h"
#include "playback/player.h"
#include "spine/app_state.h"

namespace kr {

class PlayerScreen;

struct TrackInfo {
  std::optional<int64_t> channel_count;
  std::optional<std::string> language;
  std::optional<std::string> title;
  std::optional<std::string> codec;
  int64_t id = 0;
  bool audio = false;
  bool selected = false;
};

struct TrackRowData {
  std::string label;
  int32_t track_id = 0;  // 0 for "Off"
  bool selected = false;
  bool operator==(const TrackRowData&) const = default;
};

inline constexpr double kSpeedChoices[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

// "English" for en / eng / ENG; unknown codes in upper case; none is "Unknown language".
std::string language_name(const std::optional<std::string>& code);
std::optional<TrackInfo> read_track_list(Player& player, int64_t position);
std::string describe_track(const TrackInfo& track);
// The audio rows, then the subtitle rows led by "Off", from the tracks in list order.
std::vector<TrackRowData> audio_track_rows(const std::vector<TrackInfo>& tracks);
std::vector<TrackRowData> subtitle_track_rows(const std::vector<TrackInfo>& tracks);
// The panel's speed position: the choice within 0.01 of `speed`, else 2 (speed 1).
int speed_choice_index(std::optional<double> speed);
// "Stops in 1 minute", "Stops in <m> minutes", or empty without a sleep time.
std::string sleep_timer_label(std::optional<int64_t> sleep_until_ms, int64_t now_unix_ms);

void refresh_track_panel(PlayerScreen& window, const AppStateBox& state, const PlaybackState& playback, Player& player);
void sleep_timer_text(PlayerScreen& window, const PlaybackState& playback);

// The list model behind `audio_track_rows` and `subtitle_track_rows`: roles label, track_id, selected, and
// row (all three as one map).
class TrackRowModel final : public QAbstractListModel {
 public:
  explicit TrackRowModel(std::vector<TrackRowData> rows) : rows_(std::move(rows)) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  const std::vector<TrackRowData>& rows() const { return rows_; }

 private:
  std::vector<TrackRowData> rows_;
};

}  // namespace kr

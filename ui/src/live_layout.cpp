/*
 * Works out widths, labels and the list scroll for the live view from the arguments alone, keeping
 * no state between calls. The finder's width is what live_panel_width() leaves, so a change to the
 * panel rule moves both columns.
 */
#include "live_layout.h"

#include <algorithm>

#include "window_root.h"

namespace kr {

double live_panel_width(double window_width) {
  // Below 1100 the column gives up what the window loses, so the channel finder keeps its width.
  if (window_width < 1100.0) return std::max(window_width - 660.0, kLeastPanelWidth);
  // The two rules meet at 1100 without a jump: the narrow one reaches 1100 - 660 = 440, and here
  // 760 × 0.52 = 395.2 is raised to 440. The upper limit of 660 takes hold from a width of about
  // 1609.
  return std::clamp((window_width - 340.0) * 0.52, 440.0, 660.0);
}

double finder_width(double window_width, double scale) {
  return window_width - kRailColumnWidth - kGroupColumnWidth * scale - live_panel_width(window_width);
}

QString channel_count_text(int rows, int ad_row) {
  // `rows` includes the sponsored row, so 2 rows with one sponsored read "1 channel".
  const int n = ad_row >= 0 ? rows - 1 : rows;
  if (n == 1) return QStringLiteral("1 channel");
  return QString::number(std::max(n, 0)) + QStringLiteral(" channels");
}

QString player_detail_line(const QString& channel_number, const QString& channel_name, const QString& programme_title,
                           const QString& quality, const QString& message) {
  QString line = programme_title.isEmpty() ? channel_number : channel_name;
  for (const QString* part : {&quality, &message}) {
    if (!part->isEmpty()) line += QStringLiteral(" · ") + *part;
  }
  return line;
}

QString player_title(const QString& programme_title, const QString& channel_name) {
  if (!programme_title.isEmpty()) return programme_title;
  if (!channel_name.isEmpty()) return channel_name;
  return QStringLiteral("Pick a channel");
}

namespace {

// "1920×1080 · 25 fps · H264": the player's description of a picture that plays.
bool describes_picture(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isDigit()) ++i;
  // Only the start is checked: in "1920×1080 · 25 fps" the scan stops at index 4, on a × with a
  // digit after it.
  return i > 0 && i + 1 < text.size() && text[i] == QChar(0x00D7) && text[i + 1].isDigit();
}

}  // namespace

bool stream_line_shown(const QString& programme_title, const QString& stream_info) {
  if (programme_title.isEmpty()) return true;
  return !stream_info.isEmpty() && !describes_picture(stream_info);
}

QString favourite_label(bool from_start_shown, double scale, double panel_width) {
  // At scale 1.2 the limit is 600: a panel of 600 keeps the label, 599 loses it.
  if (from_start_shown && 500.0 * scale > panel_width) return {};
  return QStringLiteral("Favourite");
}

QSizeF video_area_size(bool fullscreen, const QString& page, QSizeF content, QSizeF card) {
  if (fullscreen) return content;
  if (page == QLatin1String("guide")) return {kGuideVideoWidth, kGuideVideoHeight};
  return card;
}

double LiveLayout::channel_scroll_y(int index, int ad_row, double content_y, double visible_height) {
  if (index < 0) return -1;
  // The scroll helper counts offsets with the opposite sign to contentY, hence the negation both
  // ways.
  const auto offset = channel_scroll_offset(index, ad_row, -content_y, visible_height);
  return offset ? -*offset : -1;
}

}  // namespace kr

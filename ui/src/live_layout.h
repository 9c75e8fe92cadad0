#pragma once
// The sizes and texts of the main window's live view that depend on the window's width and state: the
// player column, the channel finder's width, the count and detail lines, the Favourite label and the
// channel list's scroll. QML binds to the `LiveLayout` singleton; the rules are tested here.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QSizeF>
#include <QString>

namespace kr {

inline constexpr double kRailColumnWidth = 104;
inline constexpr double kGroupColumnWidth = 236;
inline constexpr double kMenuBarHeight = 40;
inline constexpr double kGuideVideoWidth = 384;
inline constexpr double kGuideVideoHeight = 216;

// The player column of a window too narrow for 440 (below 1100) is never narrower than this.
inline constexpr double kLeastPanelWidth = 300;

// The player column: 0.52 of the width left after 340, never under 440 nor over 660; below a window of 1100,
// the window's width less 660, never under kLeastPanelWidth.
double live_panel_width(double window_width);
// The channel finder column: what the rail, the groups and the player leave.
double finder_width(double window_width, double scale);
// "1 channel" or "<n> channels"; the sponsored row (at `ad_row` ≥ 0) is not a channel.
QString channel_count_text(int rows, int ad_row);
// The player column's detail line: the channel's name while a programme is on air, else its number;
// then " · " and the quality badge, then " · " and the player's message, each when not empty.
QString player_detail_line(const QString& channel_number, const QString& channel_name, const QString& programme_title,
                           const QString& quality, const QString& message);
// The big title: the programme on air, else the channel's name, else "Pick a channel".
QString player_title(const QString& programme_title, const QString& channel_name);
// Whether the stream line under the picture shows: always without a programme on air; with one whenever it
// says more than the size of the picture that plays (tuning, waiting, a channel that did not play), as the
// full-screen bar does.
bool stream_line_shown(const QString& programme_title, const QString& stream_info);
// Empty while the From the start pill shows and the column is narrower than 500 × scale.
QString favourite_label(bool from_start_shown, double scale, double panel_width);
// What the player renders at: the window's content in full screen, the guide's small picture on the
// guide page, else the live view's card.
QSizeF video_area_size(bool fullscreen, const QString& page, QSizeF content, QSizeF card);

class LiveLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static double panel_width(double window_width) { return live_panel_width(window_width); }
  Q_INVOKABLE static QString count_text(int rows, int ad_row) { return channel_count_text(rows, ad_row); }
  Q_INVOKABLE static QString detail_line(const QString& number, const QString& name, const QString& title,
                                         const QString& quality, const QString& message) {
    return player_detail_line(number, name, title, quality, message);
  }
  Q_INVOKABLE static QString title(const QString& programme_title, const QString& channel_name) {
    return player_title(programme_title, channel_name);
  }
  Q_INVOKABLE static bool stream_line(const QString& programme_title, const QString& stream_info) {
    return stream_line_shown(programme_title, stream_info);
  }
  Q_INVOKABLE static QString favourite(bool from_start_shown, double scale, double panel) {
    return favourite_label(from_start_shown, scale, panel);
  }
  Q_INVOKABLE static QSizeF video_area(bool fullscreen, const QString& page, double content_width,
                                       double content_height, double card_width, double card_height) {
    return video_area_size(fullscreen, page, {content_width, content_height}, {card_width, card_height});
  }
  // The list's new contentY that brings channel `index` fully into view, or -1 when it already is.
  Q_INVOKABLE static double channel_scroll_y(int index, int ad_row, double content_y, double visible_height);
};

}  // namespace kr

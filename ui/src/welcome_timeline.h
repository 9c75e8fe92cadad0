#pragma once
// The welcome screen's timeline: every animated value as a closed function of the time t (ms) since the
// screen was created, and the wording of its three lines. QML binds these to the animation clock.

#include <QtQml/qqmlregistration.h>

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kr {

inline constexpr int kWelcomeDurationMs = 3350;
inline constexpr int kWelcomeLetterCount = 8;

struct WelcomeFrame {
  Q_GADGET
  QML_VALUE_TYPE(welcomeFrame)
  Q_PROPERTY(double halo_opacity MEMBER halo_opacity)
  Q_PROPERTY(double halo_scale MEMBER halo_scale)
  Q_PROPERTY(double logo_opacity MEMBER logo_opacity)
  Q_PROPERTY(double logo_offset MEMBER logo_offset)
  Q_PROPERTY(double logo_scale MEMBER logo_scale)
  Q_PROPERTY(double bar_opacity MEMBER bar_opacity)
  Q_PROPERTY(double bar_fill MEMBER bar_fill)
  Q_PROPERTY(double shimmer_x MEMBER shimmer_x)
  Q_PROPERTY(double lines_opacity MEMBER lines_opacity)
  Q_PROPERTY(double line1_opacity MEMBER line1_opacity)
  Q_PROPERTY(double line1_offset MEMBER line1_offset)
  Q_PROPERTY(double line2_opacity MEMBER line2_opacity)
  Q_PROPERTY(double line2_offset MEMBER line2_offset)
  Q_PROPERTY(double line3_opacity MEMBER line3_opacity)
  Q_PROPERTY(double line3_offset MEMBER line3_offset)
  Q_PROPERTY(double screen_opacity MEMBER screen_opacity)

 public:
  double halo_opacity = 0.7;
  double halo_scale = 0.94;
  double logo_opacity = 0;
  double logo_offset = 28;
  double logo_scale = 0.86;
  double bar_opacity = 0;
  double bar_fill = 0;
  double shimmer_x = -108;
  double lines_opacity = 0;
  double line1_opacity = 0;
  double line1_offset = 8;
  double line2_opacity = 0;
  double line2_offset = 8;
  double line3_opacity = 0;
  double line3_offset = 8;
  double screen_opacity = 1;
};

WelcomeFrame welcome_frame(double t);
// Letter i (0 to 7) of the wordmark: its opacity and how far below its place it still is (px).
double welcome_letter_opacity(double t, int i);
double welcome_letter_rise(double t, int i);
// The three lines: the first-run wording while no playlist exists, else the loading wording with the
// all-channels count text ("12,345"; empty or "0" reads "Loading your channels").
QStringList welcome_lines(bool no_playlists, const QString& channel_count);

class Welcome : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int duration_ms READ duration_ms CONSTANT)

 public:
  using QObject::QObject;
  static int duration_ms() { return kWelcomeDurationMs; }
  Q_INVOKABLE static kr::WelcomeFrame frame(double t) { return welcome_frame(t); }
  Q_INVOKABLE static double letter_opacity(double t, int i) { return welcome_letter_opacity(t, i); }
  Q_INVOKABLE static double letter_rise(double t, int i) { return welcome_letter_rise(t, i); }
  Q_INVOKABLE static QStringList lines(bool no_playlists, const QString& channel_count) {
    return welcome_lines(no_playlists, channel_count);
  }
  // The count text of the first row of a group-list model (the all-channels entry); empty without rows.
  Q_INVOKABLE static QString first_row_count(QAbstractItemModel* model);
};

}  // namespace kr

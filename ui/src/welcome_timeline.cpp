/*
 * Computes the welcome screen from the elapsed milliseconds, keeping no state of its own, so times
 * may be asked for in any order. window() turns a stretch of time into a share from 0 to 1, an
 * easing curve shapes it, and welcome_frame() scales the result. The wording is separate:
 * welcome_lines() builds it from a count text such as first_row_count() reads.
 */
#include "welcome_timeline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "component_records.h"
#include "motion.h"
#include "record_model.h"

namespace kr {

namespace {

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
double ease_out(double x) {
  const double r = 1 - clamp01(x);
  return 1 - r * r * r;
}
double window(double t, double start, double length) { return clamp01((t - start) / length); }
double wave(double t) { return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t / 5000); }

// A line that comes in over 150 ms from `in` and, when `out` is given, goes on out from `out`.
void line_motion(double t, double in, double out, double& opacity, double& offset) {
  // Opacity is the difference of the two ramps, and the offset runs 8, 0, -8, so a line leaves on
  // the side opposite its entry.
  const double arrive = smoothstep(window(t, in, 150));
  const double leave = out < 0 ? 0 : smoothstep(window(t, out, 150));
  opacity = arrive - leave;
  offset = 8 * (1 - arrive) - 8 * leave;
}

}  // namespace

WelcomeFrame welcome_frame(double t) {
  WelcomeFrame f;
  f.halo_opacity = 0.7 + 0.3 * wave(t);
  f.halo_scale = 0.94 + 0.11 * wave(t);
  const double p = window(t, 150, 900);
  const double p1 = clamp01(p / 0.6);
  const double p2 = clamp01((p - 0.6) / 0.4);
  f.logo_opacity = ease_out(p1);
  // Overshoot, then settle: by t = 690 the offset has gone from 28 to -6 and the scale from 0.86
  // to 1.03; p2 brings them to 0 and 1 by t = 1050.
  f.logo_offset = 28 - 34 * ease_out(p1) + 6 * smoothstep(p2);
  f.logo_scale = 0.86 + 0.17 * ease_out(p1) - 0.03 * smoothstep(p2);
  f.bar_opacity = ease_out(window(t, 950, 600));
  f.bar_fill = 300 * ease_out(window(t, 1000, 1750));
  f.shimmer_x = 486 * loop_phase(t, 1600) - 108;
  f.lines_opacity = ease_out(window(t, 1000, 600));
  line_motion(t, 1000, 1550, f.line1_opacity, f.line1_offset);
  line_motion(t, 1650, 2200, f.line2_opacity, f.line2_offset);
  line_motion(t, 2300, -1, f.line3_opacity, f.line3_offset);
  f.screen_opacity = 1 - smoothstep(window(t, 2900, 400));
  return f;
}

double welcome_letter_opacity(double t, int i) { return ease_out(window(t, 480 + 55 * i, 520)); }

double welcome_letter_rise(double t, int i) {
  // Runs 100 ms longer than the letter's fade, so it still moves when opaque; halfway, 22 * 0.125
  // = 2.75 is left.
  const double r = 1 - window(t, 480 + 55 * i, 620);
  return 22 * r * r * r;
}

QStringList welcome_lines(bool no_playlists, const QString& channel_count) {
  if (no_playlists) return {"Welcome", "Your TV, on your computer", "Let's add your playlist"};
  QString first;
  if (channel_count.isEmpty() || channel_count == "0") {
    first = "Loading your channels";
  } else {
    first = "Loading " + channel_count + (channel_count == "1" ? " channel" : " channels");
  }
  return {first, "Reading the TV guide", "Adding films and series"};
}

QString Welcome::first_row_count(QAbstractItemModel* model) {
  if (!model || model->rowCount() == 0) return {};
  const QVariant row = model->data(model->index(0, 0), RecordListModel<ListEntryData>::kRowRole);
  return row.value<ListEntryData>().count;
}

}  // namespace kr

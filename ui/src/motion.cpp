/*
 * Turns animation clock values into logo poses and halo values, built from smoothstep ramps that
 * rise and fall by weights summing to zero, so a logo run ends in the pose it began with. The
 * functions keep no state between calls; the one shared value is the brand cycle flag, held in an
 * atomic. Pixel sizes are turned into points here too.
 */
#include "motion.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace kr {
namespace {

std::atomic<bool> g_brand_cycle{true};

}  // namespace

bool Motion::brand_cycle() { return g_brand_cycle.load(); }

void Motion::set_brand_cycle(bool on) { g_brand_cycle.store(on); }

double smoothstep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

double smooth_between(double p, float a, float b) {
  const float width = b - a;
  return smoothstep((p - a) / static_cast<double>(width));
}

double loop_phase(double tick, double period) {
  // fmod keeps the sign of `tick`: -100 over 1400 leaves -100, moved up to 1300, a phase of about
  // 0.93.
  double r = std::fmod(tick, period);
  if (r < 0) r += period;
  return r / period;
}

LogoPose brand_logo_pose(double t) {
  auto s = [](double x) { return smoothstep(x); };
  LogoPose p;
  // Tilt reaches -10 at 560 ms, +8 at 900 and 0 at 1300; changing one weight alone would leave the
  // mark tilted at rest.
  p.tilt = -10 * s((t - 320) / 240) + 18 * s((t - 560) / 340) - 8 * s((t - 900) / 400);
  p.wave1 = s((t - 420) / 180) - s((t - 600) / 400);
  p.wave2 = s((t - 520) / 200) - s((t - 720) / 430);
  p.blink = 1 - 0.9 * (s(t / 90) - s((t - 90) / 130));
  return p;
}

LogoPose busy_logo_pose(double tick) {
  const double p = loop_phase(tick, 1400);
  const double q = loop_phase(tick, 3600);
  auto S = [](double phase, float a, float b) { return smooth_between(phase, a, b); };
  LogoPose pose;
  pose.tilt = -10 * S(p, 0, 0.25f) + 18 * S(p, 0.25f, 0.6f) - 8 * S(p, 0.6f, 1);
  pose.wave1 = S(p, 0, 0.2f) - S(p, 0.2f, 0.55f);
  pose.wave2 = S(p, 0.15f, 0.35f) - S(p, 0.35f, 0.7f);
  pose.hop = S(p, 0, 0.25f) - S(p, 0.25f, 0.5f) + S(p, 0.5f, 0.75f) - S(p, 0.75f, 1);
  // The blink runs on the longer period: eyes start closing at 3240 ms, are at 0.1 height by 3384
  // and open again at 3600.
  pose.blink = 1 - 0.9 * (S(q, 0.9f, 0.94f) - S(q, 0.94f, 1));
  pose.sway = 4.8 * S(p, 0.42f, 0.62f) - 2.4 * S(p, 0, 0.18f) - 2.4 * S(p, 0.84f, 1);
  return pose;
}

PulseHalo pulse_halo_at_phase(double phase) {
  // Growth and fade end at phase 0.7, and the halo stays invisible for the rest of the period.
  const double c = std::clamp(phase / 0.7, 0.0, 1.0);
  PulseHalo h;
  h.factor = 1 + 2.4 * (1 - std::pow(1 - c, 3));
  h.opacity = 0.7 * (1 - c * c * (3 - 2 * c));
  return h;
}

double font_points_for_pixels(double px) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen && screen->logicalDotsPerInch() > 0 ? screen->logicalDotsPerInch() : 96.0;
  return px * 72.0 / dpi;
}

}  // namespace kr

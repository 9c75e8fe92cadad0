#pragma once
// The curves of the UI's looping animations, as pure functions of the animation clock, and the QML
// global `Motion` that hands them to the components. QML only binds the values; the numbers live here.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariantList>

namespace kr {

// s(x) = x²(3 − 2x) over x clamped to [0, 1].
double smoothstep(double x);
// S(a, b) of a phase p: s((p − a) / (b − a)), the width b − a taken in single precision.
double smooth_between(double p, float a, float b);
// The phase in [0, 1) of `tick` for a period: the remainder made non-negative.
double loop_phase(double tick, double period);

// The pose of the logo mark: antenna tilt (degrees), wave opacities, hop and sway (logo units) and the
// eyes' height factor.
struct LogoPose {
  Q_GADGET
  QML_VALUE_TYPE(logoPose)
  Q_PROPERTY(double tilt MEMBER tilt)
  Q_PROPERTY(double wave1 MEMBER wave1)
  Q_PROPERTY(double wave2 MEMBER wave2)
  Q_PROPERTY(double hop MEMBER hop)
  Q_PROPERTY(double blink MEMBER blink)
  Q_PROPERTY(double sway MEMBER sway)

 public:
  double tilt = 0;
  double wave1 = 0;
  double wave2 = 0;
  double hop = 0;
  double blink = 1;
  double sway = 0;
  bool operator==(const LogoPose&) const = default;
};

// The brand mark's 1.4-s run, `t` ms after the run began (rest at 0 and from 1300 on).
LogoPose brand_logo_pose(double t);
// The busy logo's loop at clock value `tick` (1400-ms cycle, 3600-ms blink).
LogoPose busy_logo_pose(double tick);

// The live dot's halo at clock value `tick`: diameter factor (times the dot width) and opacity.
struct PulseHalo {
  Q_GADGET
  QML_VALUE_TYPE(pulseHalo)
  Q_PROPERTY(double factor MEMBER factor)
  Q_PROPERTY(double opacity MEMBER opacity)

 public:
  double factor = 3.4;
  double opacity = 0;
};
PulseHalo pulse_halo_at_phase(double phase);
inline constexpr double kPulsePeriodMs = 1600;

class Motion : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // cubic-bezier(0.2, 0.8, 0.2, 1) as Easing.BezierSpline points: the lift and growth curve.
  Q_PROPERTY(QVariantList lift_curve READ lift_curve CONSTANT)
  // Whether a shown brand mark plays its run every few seconds. Read once by each logo: set it before the
  // window is built.
  Q_PROPERTY(bool brand_cycle READ brand_cycle CONSTANT)

 public:
  using QObject::QObject;
  static QVariantList lift_curve() { return {0.2, 0.8, 0.2, 1.0, 1.0, 1.0}; }
  static bool brand_cycle();
  static void set_brand_cycle(bool on);

  Q_INVOKABLE static double smoothstep(double x) { return kr::smoothstep(x); }
  Q_INVOKABLE static kr::LogoPose brand_pose(double t) { return brand_logo_pose(t); }
  Q_INVOKABLE static kr::LogoPose busy_pose(double tick) { return busy_logo_pose(tick); }
  // The halo of a pulsing dot (`pulse` true) or of a steady one (phase fixed at 1).
  Q_INVOKABLE static kr::PulseHalo pulse_halo(double tick, bool pulse) {
    return pulse_halo_at_phase(pulse ? loop_phase(tick, kPulsePeriodMs) : 1.0);
  }
};

// Font sizes: the components give fractional pixel sizes; Qt's pixel sizes are integers, so they become
// point sizes from the screen's logical DPI.
double font_points_for_pixels(double px);

class TextSize : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static double points(double px) { return font_points_for_pixels(px); }
};

}  // namespace kr

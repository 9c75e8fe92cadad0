#include "shade.h"

#include <algorithm>

namespace kr {
namespace {

QColor with_value_factor(const QColor& c, double factor) {
  const QColor rgb = c.toRgb();
  // Scaling the HSV value scales every channel by the same factor (hue and saturation stay), until a
  // channel reaches 255.
  auto channel = [&](double v) { return std::clamp(v * factor, 0.0, 1.0); };
  return QColor::fromRgbF(static_cast<float>(channel(rgb.redF())), static_cast<float>(channel(rgb.greenF())),
                          static_cast<float>(channel(rgb.blueF())), rgb.alphaF());
}

}  // namespace

QColor shade_darker(const QColor& c, double f) { return with_value_factor(c, 1.0 / (1.0 + f)); }
QColor shade_brighter(const QColor& c, double f) { return with_value_factor(c, 1.0 + f); }

}  // namespace kr

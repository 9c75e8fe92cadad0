/*
 * Turns stored choices into palette changes: the index functions check their range and then go
 * through the setters, which notify only when a value really changes.
 */
#include "theme.h"

#include "engine_binding.h"
#include "iface_kinds.h"

namespace kr {

int choice_index_from_text(const QString& stored, int fallback, int count) {
  // Nine digits reach at most 999999999, which fits an int; a tenth could overflow `value` below.
  if (stored.isEmpty() || stored.size() > 9) return fallback;
  int value = 0;
  for (QChar c : stored) {
    if (c < u'0' || c > u'9') return fallback;
    value = value * 10 + (c.unicode() - u'0');
  }
  // With a count of 8, "7" gives 7 and "8" gives `fallback`; leading zeros pass, so "007" is 7
  // too.
  return value < count ? value : fallback;
}

Theme::Theme(QObject* parent) : QObject(parent) {}

Theme* Theme::create(QQmlEngine* qml, QJSEngine*) { return bound_to_engine<Theme>(qml, "Theme"); }

void Theme::set_accent(const QColor& c) {
  // Setting the same colour again stays silent, so bindings are not evaluated for nothing.
  if (iface::same(accent_, c)) return;
  accent_ = c;
  Q_EMIT accent_changed();
}

void Theme::set_accent_text(const QColor& c) {
  if (iface::same(accent_text_, c)) return;
  accent_text_ = c;
  Q_EMIT accent_text_changed();
}

void Theme::set_scale(float s) {
  if (iface::same(scale_, s)) return;
  scale_ = s;
  Q_EMIT scale_changed();
}

void Theme::set_animations(bool on) {
  if (animations_ == on) return;
  animations_ = on;
  Q_EMIT animations_changed();
}

void Theme::apply_accent_index(int index) {
  if (index < 0 || index >= static_cast<int>(kThemeAccents.size())) index = 0;
  const ThemeAccent& a = kThemeAccents[static_cast<size_t>(index)];
  set_accent(argb(a.rgb));
  set_accent_text(a.white_text ? argb(0xFFFFFF) : argb(0x0B0B0D));
}

void Theme::apply_text_size_index(int index) {
  if (index < 0 || index >= static_cast<int>(kThemeTextScales.size())) index = 1;
  set_scale(kThemeTextScales[static_cast<size_t>(index)]);
}

}  // namespace kr

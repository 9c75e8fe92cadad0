/*
 * Holds the colours, font family and text scale that QML binds to, together with the tables of
 * accents and text sizes a user can choose from. Stored text can be turned into an index by
 * `choice_index_from_text`, and the two apply methods look an index up in its table and pass the
 * result to the setters. The setters store a new value first and then emit its signal. The
 * constant colours get their values where they are declared, and no method here writes them.
 */
#pragma once
// `Theme`: the palette, font family and text scale of one window. Only the accent and the scale change.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

class QQmlEngine;
class QJSEngine;

namespace kr {

struct ThemeAccent {
  const char* label;
  uint32_t rgb;  // 0xRRGGBB
  // True puts 0xFFFFFF on the accent, false the near-black 0x0B0B0D; a dark accent such as
  // 0x0201D0 needs the white.
  bool white_text;
};

// The place in this table is the choice's index, so reordering entries changes the colour an
// existing index shows. The size must match the entries: with too few, the rest would be black
// with a null label.
inline constexpr std::array<ThemeAccent, 8> kThemeAccents{{
    {"White", 0xF2F2F0, false},
    {"Logo blue", 0x0201D0, true},
    {"Blue", 0x60A5FA, false},
    {"Green", 0x4ADE80, false},
    {"Amber", 0xFBBF24, false},
    {"Orange", 0xFB923C, false},
    {"Pink", 0xF472B6, false},
    {"Purple", 0xC084FC, false},
}};

// Index 1, the unscaled size, is also what an index out of range gives, so it has to stay in the
// middle.
inline constexpr std::array<float, 3> kThemeTextScales{0.9f, 1.0f, 1.15f};

// A stored choice: a plain decimal number below `count`; anything else (signs, blanks, too large) gives
// `fallback`.
int choice_index_from_text(const QString& stored, int fallback, int count);

class Theme : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Theme)
  QML_SINGLETON
  Q_PROPERTY(QColor accent READ accent WRITE set_accent NOTIFY accent_changed)
  Q_PROPERTY(QColor accent_text READ accent_text WRITE set_accent_text NOTIFY accent_text_changed)
  Q_PROPERTY(QColor background MEMBER background_ CONSTANT)
  Q_PROPERTY(QColor brand MEMBER brand_ CONSTANT)
  Q_PROPERTY(QColor card MEMBER card_ CONSTANT)
  Q_PROPERTY(QColor danger MEMBER danger_ CONSTANT)
  Q_PROPERTY(QColor row_fill MEMBER row_fill_ CONSTANT)
  Q_PROPERTY(QColor button_fill MEMBER button_fill_ CONSTANT)
  Q_PROPERTY(QColor button_hover_fill MEMBER button_hover_fill_ CONSTANT)
  Q_PROPERTY(QString font_family MEMBER font_family_ CONSTANT)
  Q_PROPERTY(QColor page_background MEMBER page_background_ CONSTANT)
  Q_PROPERTY(QColor disabled_text MEMBER disabled_text_ CONSTANT)
  Q_PROPERTY(QColor panel_border MEMBER panel_border_ CONSTANT)
  Q_PROPERTY(QColor live_red MEMBER live_red_ CONSTANT)
  Q_PROPERTY(QColor success MEMBER success_ CONSTANT)
  Q_PROPERTY(QColor strong_border MEMBER strong_border_ CONSTANT)
  Q_PROPERTY(QColor panel MEMBER panel_ CONSTANT)
  Q_PROPERTY(QColor text MEMBER text_ CONSTANT)
  Q_PROPERTY(float scale READ scale WRITE set_scale NOTIFY scale_changed)
  // The desktop's animation switch: every Behavior binds its `enabled` to it.
  Q_PROPERTY(bool animations READ animations WRITE set_animations NOTIFY animations_changed)
  Q_PROPERTY(QColor text_secondary MEMBER text_secondary_ CONSTANT)
  Q_PROPERTY(QColor text_muted MEMBER text_muted_ CONSTANT)
  Q_PROPERTY(QColor text_faint MEMBER text_faint_ CONSTANT)
  Q_PROPERTY(QColor veil MEMBER veil_ CONSTANT)
  Q_PROPERTY(QColor highlight MEMBER highlight_ CONSTANT)

 public:
  // No default constructor: QML must take the instance bound to its engine, never make its own.
  explicit Theme(QObject* parent);
  // The QML engine calls this to get the singleton, since the type has no default constructor to
  // call.
  static Theme* create(QQmlEngine* qml, QJSEngine* js);

  QColor accent() const { return accent_; }
  QColor accent_text() const { return accent_text_; }
  float scale() const { return scale_; }
  bool animations() const { return animations_; }
  QString font_family() const { return font_family_; }
  void set_accent(const QColor& c);
  void set_accent_text(const QColor& c);
  void set_scale(float s);
  void set_animations(bool on);

  // The appearance settings: an index into kThemeAccents (out of range gives 0) and kThemeTextScales
  // (out of range gives 1).
  void apply_accent_index(int index);
  void apply_text_size_index(int index);

 Q_SIGNALS:
  void accent_changed();
  void accent_text_changed();
  void scale_changed();
  void animations_changed();

 private:
  // Splits 0xRRGGBB into its channels: 0x0201D0 gives red 2, green 1 and blue 208. Bits above the
  // lower 24 are ignored, so the alpha can only come from the second argument.
  static QColor argb(uint32_t rgb, int alpha = 0xFF) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, alpha);
  }

  // The accent and its text start as entry 0 of kThemeAccents gives them, so applying index 0 to a
  // new theme emits nothing.
  QColor accent_ = argb(0xF2F2F0);
  QColor accent_text_ = argb(0x0B0B0D);
  QColor background_ = argb(0x0B0B0D);
  QColor brand_ = argb(0x0201D0);
  QColor card_ = argb(0x151518);
  QColor danger_ = argb(0xFF6B74);
  // White at an alpha of 10 out of 255, about 4%, so it lightens whatever lies beneath instead of
  // covering it. The button fills work the same way at 18 and 31, which makes the hovered one the
  // brighter.
  QColor row_fill_ = argb(0xFFFFFF, 0x0A);
  QColor button_fill_ = argb(0xFFFFFF, 0x12);
  QColor button_hover_fill_ = argb(0xFFFFFF, 0x1F);
  QString font_family_ = QStringLiteral("Kumbh Sans");
  QColor page_background_ = argb(0x0B0B0D);
  QColor disabled_text_ = argb(0x55555C);
  QColor panel_border_ = argb(0xFFFFFF, 0x10);
  QColor live_red_ = argb(0xFF4D5E);
  QColor success_ = argb(0x4ADE80);
  QColor strong_border_ = argb(0xFFFFFF, 0x29);
  QColor panel_ = argb(0x151518);
  QColor text_ = argb(0xF2F2F0);
  // Equal to entry 1 of kThemeTextScales, the fallback size.
  float scale_ = 1.0f;
  bool animations_ = true;
  QColor text_secondary_ = argb(0xB4B4BA);
  QColor text_muted_ = argb(0x8E8E93);
  QColor text_faint_ = argb(0x6E6E76);
  QColor veil_ = argb(0xFFFFFF, 0x1A);
  QColor highlight_ = argb(0xFFD230);
};

}  // namespace kr

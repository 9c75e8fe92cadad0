/*
 * Checks how a stored setting's text becomes a theme value: choice_index_from_text turns the text
 * into an index, falling back to a default for bad input, and the Theme applies that index. Each
 * case builds its own Theme, so no state carries over.
 */
#include <gtest/gtest.h>

#include "theme.h"

namespace kr {
namespace {

TEST(Theme, DefaultsOfTheChangingEntries) {
  Theme t(nullptr);
  EXPECT_EQ(t.accent(), QColor(0xF2, 0xF2, 0xF0));
  EXPECT_EQ(t.accent_text(), QColor(0x0B, 0x0B, 0x0D));
  EXPECT_FLOAT_EQ(t.scale(), 1.0f);
  EXPECT_EQ(t.font_family(), "Kumbh Sans");
}

TEST(Theme, AccentFromTheStoredSetting) {
  struct Case {
    QString stored;
    QColor accent;
    QColor text;
  };
  const QColor dark(0x0B, 0x0B, 0x0D);
  // Eight choices make 0 to 7 valid. "8", "-1", non-numbers, empty text and even a leading space
  // all give index 0, the default accent.
  const std::vector<Case> cases = {
      {"1", QColor(0x02, 0x01, 0xD0), QColor(0xFF, 0xFF, 0xFF)},
      {"7", QColor(0xC0, 0x84, 0xFC), dark},
      {"8", QColor(0xF2, 0xF2, 0xF0), dark},
      {"-1", QColor(0xF2, 0xF2, 0xF0), dark},
      {"abc", QColor(0xF2, 0xF2, 0xF0), dark},
      {"", QColor(0xF2, 0xF2, 0xF0), dark},
      {" 2", QColor(0xF2, 0xF2, 0xF0), dark},
  };
  for (const auto& c : cases) {
    Theme t(nullptr);
    t.apply_accent_index(4);  // start elsewhere so the default is really written
    t.apply_accent_index(choice_index_from_text(c.stored, 0, 8));
    EXPECT_EQ(t.accent(), c.accent) << c.stored.toStdString();
    EXPECT_EQ(t.accent().alpha(), 255);
    EXPECT_EQ(t.accent_text(), c.text) << c.stored.toStdString();
  }
}

TEST(Theme, TextScaleFromTheStoredSetting) {
  // Here the fallback is 1, the middle of three sizes, so "3", one past the end, gives 1.0.
  const std::vector<std::pair<QString, float>> cases = {{"0", 0.9f}, {"2", 1.15f}, {"3", 1.0f}, {"x", 1.0f}};
  for (const auto& [stored, scale] : cases) {
    Theme t(nullptr);
    t.apply_text_size_index(choice_index_from_text(stored, 1, 3));
    EXPECT_FLOAT_EQ(t.scale(), scale) << stored.toStdString();
  }
}

}  // namespace
}  // namespace kr

// One text per key press: the form the key rules and the key names read.
#include <gtest/gtest.h>

#include "keys/key_bindings.h"
#include "keys/key_text.h"

namespace kr {
namespace {

TEST(KeyText, NormalisedFromQtKeyEvents) {
  struct Case {
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;
    QString expected;
  };
  const auto ch = [](char16_t c) { return QString(QChar(c)); };
  const std::vector<Case> cases = {
      {Qt::Key_Return, "\r", Qt::NoModifier, "\n"},
      {Qt::Key_Enter, "\r", Qt::KeypadModifier, "\n"},
      {Qt::Key_Escape, ch(0x1B), Qt::NoModifier, ch(0x1B)},
      {Qt::Key_Backspace, ch(0x08), Qt::NoModifier, ch(0x08)},
      {Qt::Key_Up, "", Qt::NoModifier, ch(key_char::kUp)},
      {Qt::Key_Left, "", Qt::KeypadModifier, ch(key_char::kLeft)},
      {Qt::Key_Delete, ch(0x7F), Qt::NoModifier, ch(key_char::kDelete)},
      {Qt::Key_F5, "", Qt::NoModifier, ch(key_char::kF1 + 4)},
      {Qt::Key_Space, " ", Qt::NoModifier, " "},
      {Qt::Key_F, ch(0x06), Qt::ControlModifier, "f"},  // the control character gives way to the letter
      {Qt::Key_F, ch(0x06), Qt::ControlModifier | Qt::ShiftModifier, "F"},
      {Qt::Key_F, "f", Qt::MetaModifier, "f"},
      {Qt::Key_1, "1", Qt::ControlModifier, "1"},
      {Qt::Key_A, "a", Qt::NoModifier, "a"},
      {Qt::Key_Period, ".", Qt::NoModifier, "."},
      {Qt::Key_Shift, "", Qt::ShiftModifier, ""},
      {Qt::Key_VolumeUp, "", Qt::NoModifier, ch(key_char::kOtherNamed)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalise_key_text(c.key, c.text, c.modifiers), c.expected) << std::hex << c.key;
  }
}

TEST(KeyText, NamedKeysKeepTheirNamesAndControlLettersNone) {
  // The two halves meet: what the normaliser gives is what the names expect.
  EXPECT_EQ(key_display_name(normalise_key_text(Qt::Key_PageUp, "", Qt::NoModifier)), "Page Up");
  EXPECT_EQ(key_display_name(normalise_key_text(Qt::Key_Return, "\r", Qt::NoModifier)), "Enter");
  EXPECT_EQ(key_display_name(normalise_key_text(Qt::Key_Insert, "", Qt::NoModifier)), std::nullopt);
  EXPECT_EQ(key_display_name(normalise_key_text(Qt::Key_VolumeUp, "", Qt::NoModifier)), std::nullopt);
}

}  // namespace
}  // namespace kr

/*
 * Turns a key press into one text by trying rules in order, and the first match wins. The table of
 * named keys comes before the text Qt reports, so Return gives "\n" although Qt reports "\r" for
 * it.
 */
#include "key_event_text.h"

namespace kr {

namespace {

QString one(char16_t c) { return QString(QChar(c)); }

struct KeyChar {
  int key;
  char16_t text;
};
constexpr KeyChar kKeyChars[] = {
    {Qt::Key_Return, u'\n'},
    {Qt::Key_Enter, u'\n'},
    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, u'\t'},
    {Qt::Key_Backtab, u'\t'},
    {Qt::Key_Space, u' '},
    {Qt::Key_Up, key_char::kUp},
    {Qt::Key_Down, key_char::kDown},
    {Qt::Key_Left, key_char::kLeft},
    {Qt::Key_Right, key_char::kRight},
    {Qt::Key_Delete, key_char::kDelete},
    {Qt::Key_Insert, key_char::kInsert},
    {Qt::Key_Home, key_char::kHome},
    {Qt::Key_End, key_char::kEnd},
    {Qt::Key_PageUp, key_char::kPageUp},
    {Qt::Key_PageDown, key_char::kPageDown},
};

}  // namespace

QString normalise_key_text(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
  for (const KeyChar& k : kKeyChars)
    if (k.key == key) return one(k.text);
  // F5 gives 0xF704 + 4 = 0xF708. F35 gives 0xF726, the last value before kInsert, so the range
  // cannot grow without a clash.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return one(static_cast<char16_t>(key_char::kF1 + (key - Qt::Key_F1)));
  const bool command = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
  if (command && key >= Qt::Key_A && key <= Qt::Key_Z) {
    const char16_t base = static_cast<char16_t>(u'a' + (key - Qt::Key_A));
    // The case follows Shift alone: Ctrl+C gives "c" and Ctrl+Shift+C gives "C", whatever Caps
    // Lock does.
    return one((modifiers & Qt::ShiftModifier) ? static_cast<char16_t>(base - u'a' + u'A') : base);
  }
  if (!text.isEmpty()) return text;
  // Modifier keys alone and the like give no text; other keys Qt names without text stand for one
  // special key that cannot be bound.
  if ((key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_unknown || key == 0) return {};
  if (key >= 0x01000000) return one(key_char::kOtherNamed);
  return {};
}

}  // namespace kr

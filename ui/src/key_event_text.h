#pragma once
// One text per key press, the form the key rules read: Return "\n", Escape U+001B, Backspace U+0008,
// Tab "\t", Space " ", the other named keys one private-use character each (below), and a letter pressed
// with Ctrl or Meta its base letter rather than the control character Qt reports. QML reaches the same
// function through `KeyText`.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <Qt>

namespace kr {

// The private-use characters the key-text normaliser gives the named keys that have no text of their own.
namespace key_char {
inline constexpr char16_t kUp = 0xF700;
inline constexpr char16_t kDown = 0xF701;
inline constexpr char16_t kLeft = 0xF702;
inline constexpr char16_t kRight = 0xF703;
inline constexpr char16_t kF1 = 0xF704;  // F1 to F35 follow in order
inline constexpr char16_t kInsert = 0xF727;
inline constexpr char16_t kDelete = 0xF728;
inline constexpr char16_t kHome = 0xF729;
inline constexpr char16_t kEnd = 0xF72B;
inline constexpr char16_t kPageUp = 0xF72C;
inline constexpr char16_t kPageDown = 0xF72D;
inline constexpr char16_t kOtherNamed = 0xF8FF;  // any named key without a place above
}  // namespace key_char

QString normalise_key_text(int key, const QString& text, Qt::KeyboardModifiers modifiers);

class KeyText : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QString normalise(int key, const QString& text, int modifiers) const {
    return normalise_key_text(key, text, Qt::KeyboardModifiers::fromInt(modifiers));
  }
};

}  // namespace kr

#pragma once
// One text per key press, the form the key rules read: Return "\n", Escape U+001B, Backspace U+0008,
// Tab "\t", Space " ", the other named keys one private-use character each (see key_bindings.h), and a
// letter pressed with Ctrl or Meta its base letter rather than the control character Qt reports.

#include <QString>
#include <Qt>

namespace kr {

QString normalise_key_text(int key, const QString& text, Qt::KeyboardModifiers modifiers);

}  // namespace kr

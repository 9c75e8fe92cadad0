#pragma once
// What a person would see as broken in a window's layout, read from its items: a control or a text cut by
// the window's edge or by a box that clips it (a list scrolled is not cut: it scrolls), a button whose
// label is elided or runs out of its box, and two controls or texts of one layer drawn over each other.
// A plain text elided to fit is not a fault.

#include <string>
#include <vector>

class QQuickWindow;

namespace kr {

struct LayoutCheck {
  int controls = 0;  // controls and texts looked at
  std::vector<std::string> faults;
};

LayoutCheck check_layout(QQuickWindow* window);

}  // namespace kr

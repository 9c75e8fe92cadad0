#pragma once
// Which controls of a screen the keys cannot reach: every item shown whose left-button tap handler does
// something, with no item from it up to `root` that Tab stops at.

#include <QQuickItem>
#include <QStringList>

namespace kr::test {

// The object names (or, unnamed, the class names), after the nearest named item above, of the touch items shown under
// `root` that act on a tap and that no Tab stop holds, but for those named in `allowed`.
QStringList controls_tab_misses(QQuickItem* root, const QStringList& allowed = {});

}  // namespace kr::test

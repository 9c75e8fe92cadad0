#include "main/layout_check.h"

#include <QAccessible>
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <cmath>

namespace kr {

namespace {

// A pixel of give: text boxes and rounded coordinates meet at half pixels.
constexpr double kSlack = 1.5;

// The roles a person presses or types into.
bool is_control(int role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Link:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
      return true;
    default:
      return false;
  }
}

// A control whose label must show whole.
bool is_labelled_button(int role) {
  return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::RadioButton ||
         role == QAccessible::PageTab || role == QAccessible::MenuItem || role == QAccessible::ButtonMenu;
}

QObject* accessible_attachment(const QQuickItem* item) {
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child;
  return nullptr;
}

bool inside(const QRectF& inner, const QRectF& outer) {
  return inner.left() >= outer.left() - kSlack && inner.top() >= outer.top() - kSlack &&
         inner.right() <= outer.right() + kSlack && inner.bottom() <= outer.bottom() + kSlack;
}

bool overlapping(const QRectF& a, const QRectF& b) {
  const QRectF both = a.intersected(b);
  return both.width() > 2 * kSlack && both.height() > 2 * kSlack;
}

std::string box_text(const QRectF& r) {
  return std::to_string(std::lround(r.x())) + "," + std::to_string(std::lround(r.y())) + " " +
         std::to_string(std::lround(r.width())) + "x" + std::to_string(std::lround(r.height()));
}

// Where a text's letters are drawn: its box, widened to what it holds when that runs past the box.
QRectF painted_rect(const QQuickItem* text) {
  const double w = text->width();
  const double h = text->height();
  const double pw = text->property("contentWidth").toDouble();
  const double ph = text->property("contentHeight").toDouble();
  const int horizontal = text->property("effectiveHorizontalAlignment").toInt();
  const int vertical = text->property("verticalAlignment").toInt();
  double x = 0;
  if (horizontal & Qt::AlignRight) x = w - pw;
  if (horizontal & Qt::AlignHCenter) x = (w - pw) / 2;
  double y = 0;
  if (vertical & Qt::AlignBottom) y = h - ph;
  if (vertical & Qt::AlignVCenter) y = (h - ph) / 2;
  return text->mapRectToScene(QRectF(x, y, pw, ph));
}

struct Seen {
  const QQuickItem* item;
  QRectF shown;  // what shows of it
  int layer;
  std::string what;
  bool field = false;
};

// A box that holds parts: what it holds stays inside it, or it spills over its neighbours.
struct Holder {
  const QQuickItem* item;
  QRectF box;
};

std::string item_name(const QQuickItem* item) {
  const QString name = item->objectName();
  return name.isEmpty() ? std::string(item->metaObject()->className()) : name.toStdString();
}

// An elided text that keeps less than this share of its width says too little to be read.
constexpr double kLeastShown = 0.4;

// A guide cell is as wide as its programme is long, at any window size: a short one elides its title.
bool in_guide_cell(const QQuickItem* item) {
  for (; item; item = item->parentItem())
    if (QByteArray(item->metaObject()->className()).startsWith("GuideProgrammeCell")) return true;
  return false;
}

class Walk {
 public:
  explicit Walk(LayoutCheck& out) : out_(out) {}

  void layer(QQuickItem* top, const QRectF& window, int index) { visit(top, window, false, index, nullptr, 1.0); }

  void overlaps() {
    for (size_t i = 0; i < seen_.size(); ++i) {
      for (size_t j = i + 1; j < seen_.size(); ++j) {
        const Seen& a = seen_[i];
        const Seen& b = seen_[j];
        if (a.layer != b.layer || !overlapping(a.shown, b.shown)) continue;
        if (a.item->isAncestorOf(b.item) || b.item->isAncestorOf(a.item)) continue;
        // A field's grey hint lies where typed text begins.
        if ((a.field && inside(b.shown, a.shown)) || (b.field && inside(a.shown, b.shown))) continue;
        out_.faults.push_back("overlap: " + a.what + " at " + box_text(a.shown) + " and " + b.what + " at " +
                              box_text(b.shown));
      }
    }
  }

 private:
  void visit(QQuickItem* item, QRectF clip, bool scrolling, int layer, const Seen* button, double opacity) {
    if (!item->isVisible()) return;
    opacity *= item->opacity();
    if (opacity <= 0.01) return;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QObject* attached = accessible_attachment(item);
    const int role = attached ? attached->property("role").toInt() : QAccessible::NoRole;
    Seen here{item, box.intersected(clip), layer, {}};
    Seen own;
    const bool sized = item->width() > 0 && item->height() > 0;
    if (sized && is_control(role) && !here.shown.isEmpty()) {
      QString name = attached->property("name").toString();
      if (name.isEmpty()) name = item->objectName();
      here.what = "control “" + name.toStdString() + "”";
      ++out_.controls;
      if (!scrolling && !inside(box, clip))
        out_.faults.push_back("cut: " + here.what + " at " + box_text(box) + " shows only " + box_text(here.shown));
      spills(here.what, box);
      here.field = role == QAccessible::EditableText;
      seen_.push_back(here);
      if (is_labelled_button(role)) {
        own = here;
        button = &own;
      }
    }
    if (item->inherits("QQuickText")) text(item, clip, scrolling, layer, button);
    const size_t floor = floor_;
    if (item->clip()) {
      clip = clip.intersected(box);
      if (item->inherits("QQuickFlickable")) {
        // What scrolls is held by the list's own view, not by the boxes around the list.
        floor_ = holders_.size();
        if (item->property("contentHeight").toDouble() > item->height() + 1 ||
            item->property("contentWidth").toDouble() > item->width() + 1)
          scrolling = true;
      }
    }
    // The window's screens and dialogs are stacked in one focus scope: each of them is a layer of its own.
    const bool layers = item->objectName() == QLatin1String("key_focus_area");
    // A loader takes its item's size but not its place, so it holds nothing.
    const bool holds = sized && !layers && !item->inherits("QQuickFlickable") && !item->inherits("QQuickLoader") &&
                       !item->inherits("QQuickRootItem");
    if (holds) holders_.push_back(Holder{item, box});
    for (QQuickItem* child : item->childItems())
      visit(child, clip, scrolling, layers ? next_layer_++ : layer, button, opacity);
    if (holds) holders_.pop_back();
    floor_ = floor;
  }

  void text(const QQuickItem* item, const QRectF& clip, bool scrolling, int layer, const Seen* button) {
    const QString words = item->property("text").toString().trimmed();
    if (words.isEmpty() || item->width() <= 0) return;
    const QRectF painted = painted_rect(item);
    const QRectF shown = painted.intersected(clip);
    if (shown.isEmpty()) return;
    const std::string what = "text “" + words.left(60).toStdString() + "”";
    ++out_.controls;
    if (button) {
      if (item->property("truncated").toBool())
        out_.faults.push_back("cut: " + button->what + " elides its " + what);
      else if (!inside(painted,
                       button->item->mapRectToScene(QRectF(0, 0, button->item->width(), button->item->height()))))
        out_.faults.push_back("cut: " + what + " at " + box_text(painted) + " runs out of " + button->what);
    }
    if (!scrolling && !inside(painted, clip))
      out_.faults.push_back("cut: " + what + " at " + box_text(painted) + " shows only " + box_text(shown));
    if (!button && item->property("truncated").toBool() && !in_guide_cell(item)) {
      const QFontMetricsF metrics(item->property("font").value<QFont>());
      const double whole = metrics.horizontalAdvance(words);
      const int lines = std::max(item->property("lineCount").toInt(), 1);
      if (whole > 0 && painted.width() * lines < kLeastShown * whole)
        out_.faults.push_back("cut: " + what + " elided to " + std::to_string(std::lround(painted.width())) + " of " +
                              std::to_string(std::lround(whole)) + " px");
    }
    spills(what, painted);
    seen_.push_back(Seen{item, shown, layer, what});
  }

  // A part that reaches past a box holding it (a column, a row, a card) lies over what is beside that box.
  void spills(const std::string& what, const QRectF& part) {
    for (auto it = holders_.rbegin(); it != holders_.rend() - static_cast<std::ptrdiff_t>(floor_); ++it) {
      if (inside(part, it->box)) continue;
      out_.faults.push_back("spill: " + what + " at " + box_text(part) + " reaches out of " + item_name(it->item) +
                            " at " + box_text(it->box));
      return;
    }
  }

  LayoutCheck& out_;
  std::vector<Seen> seen_;
  std::vector<Holder> holders_;
  size_t floor_ = 0;  // holders below this index are outside the list being walked
  int next_layer_ = 1000;
};

}  // namespace

LayoutCheck check_layout(QQuickWindow* window) {
  LayoutCheck out;
  if (!window) return out;
  const QRectF whole(0, 0, window->width(), window->height());
  Walk walk(out);
  // Each child of the content item is a layer (a page, a dialog, the popups); only one layer's parts may
  // not cover each other, as a dialog covers the page beneath it.
  int index = 0;
  for (QQuickItem* top : window->contentItem()->childItems()) walk.layer(top, whole, index++);
  walk.overlaps();
  return out;
}

}  // namespace kr

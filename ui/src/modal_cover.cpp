#include "modal_cover.h"

#include <algorithm>

namespace kr {

namespace {

// The item's `Accessible` attachment, when it has one: an exposed item always does (its markup set a role,
// or its control made one when accessibility came on). Looked up, never made, so nothing new is exposed.
QObject* accessible_attachment(QQuickItem* item) {
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return child;
  return nullptr;
}

}  // namespace

ModalCover::ModalCover(QObject* parent) : QObject(parent) {
  // Rows and sections made beneath the dialog while it is up (a list refilled, a page switched by a
  // handler) are left out too.
  again_.setInterval(500);
  connect(&again_, &QTimer::timeout, this, &ModalCover::cover);
}

ModalCover::~ModalCover() { uncover(); }

void ModalCover::set_scope(QQuickItem* scope) {
  if (scope_ == scope) return;
  uncover();
  scope_ = scope;
  cover();
  emit scope_changed();
}

void ModalCover::set_top(QQuickItem* top) {
  if (top_ == top) return;
  uncover();
  top_ = top;
  cover();
  emit top_changed();
}

void ModalCover::set_whole(bool whole) {
  if (whole_ == whole) return;
  uncover();
  whole_ = whole;
  cover();
  emit whole_changed();
}

void ModalCover::cover() {
  if (!scope_ || (!top_ && !whole_)) return again_.stop();
  const size_t before = hidden_.size();
  for (QQuickItem* layer : scope_->childItems()) {
    if (whole_) {
      // The popup overlay holds the dialog that is up.
      if (!layer->inherits("QQuickOverlay")) hide_under(layer);
      continue;
    }
    if (layer == top_) break;
    hide_under(layer);
  }
  if (!again_.isActive()) again_.start();
  if (hidden_.size() != before) emit hidden_count_changed();
}

void ModalCover::hide_under(QQuickItem* item) {
  if (QObject* attached = accessible_attachment(item); attached && !attached->property("ignored").toBool()) {
    writing_ = true;
    attached->setProperty("ignored", true);
    writing_ = false;
    if (std::find(hidden_.begin(), hidden_.end(), attached) == hidden_.end()) {
      hidden_.emplace_back(attached);
      connect(attached, SIGNAL(ignoredChanged()), this, SLOT(flag_changed()));
    }
  }
  for (QQuickItem* child : item->childItems()) hide_under(child);
}

void ModalCover::flag_changed() {
  QObject* attached = sender();
  if (writing_ || !attached) return;
  if (attached->property("ignored").toBool()) return;
  // The markup showed it again beneath the dialog: hidden once more.
  writing_ = true;
  attached->setProperty("ignored", true);
  writing_ = false;
}

void ModalCover::uncover() {
  again_.stop();
  if (hidden_.empty()) return;
  writing_ = true;
  for (const QPointer<QObject>& attached : hidden_) {
    if (!attached) continue;
    disconnect(attached, nullptr, this, nullptr);
    attached->setProperty("ignored", false);
  }
  writing_ = false;
  hidden_.clear();
  emit hidden_count_changed();
}

}  // namespace kr

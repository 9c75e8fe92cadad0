#include "main/first_show.h"

#include <QTimer>

namespace kr {

std::shared_ptr<FirstShow> FirstShow::create(QWindow* window) {
  return std::shared_ptr<FirstShow>(new FirstShow(window));
}

void FirstShow::rows_in() {
  rows_in_ = true;
  if (started_) show();
}

void FirstShow::start_done(bool wait_for_rows, std::chrono::milliseconds wait) {
  started_ = true;
  if (rows_in_ || !wait_for_rows || !window_) return show();
  QTimer::singleShot(wait, window_, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->show();
  });
}

// Once only: a window hidden later (the exit waiting for the keyring) stays hidden.
void FirstShow::show() {
  if (shown_ || !window_) return;
  shown_ = true;
  window_->show();
}

}  // namespace kr

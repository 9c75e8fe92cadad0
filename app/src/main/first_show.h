#pragma once
// The window's first show at start: held until the channel list holds its first rows, so that the first frame
// carries them, but never longer than a short wait, so that a slow library still gets its window at once.

#include <QPointer>
#include <QWindow>
#include <chrono>
#include <memory>

namespace kr {

// The longest the show waits for the rows once the start is done.
inline constexpr std::chrono::milliseconds kFirstRowsWait{400};

class FirstShow : public std::enable_shared_from_this<FirstShow> {
 public:
  static std::shared_ptr<FirstShow> create(QWindow* window);
  // The channel list holds its first rows.
  void rows_in();
  // The start is done: the window shows now when the rows are in or nothing waits for them (the welcome
  // covers the list), else at the first of the rows and `wait`.
  void start_done(bool wait_for_rows, std::chrono::milliseconds wait);

 private:
  explicit FirstShow(QWindow* window) : window_(window) {}
  void show();

  QPointer<QWindow> window_;
  bool rows_in_ = false;
  bool started_ = false;
  bool shown_ = false;
};

}  // namespace kr

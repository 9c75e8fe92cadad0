#pragma once
// Closing the window while a recording runs would stop it with the program: the close waits for the person's
// answer instead, in a dialog that says what quitting does. The next start records on into the same file
// while the programme has time left (recover_recordings).

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "db/recordings.h"

namespace kr {

// The program's own ends (a scripted run's last step, a message it cannot go on after): Qt closes the windows
// on the way out, and those closes are not asked about.
void quit_without_asking();

// What the dialog says of the recordings running now; none when none runs.
std::optional<std::string> quit_while_recording_text(std::span<const Recording> running);

// Watches the window's close. While `ask` gives a text, the close is put off and `ask`'s text handed to
// `show`; `allow_and_close` then closes the window for good.
class QuitGuard : public QObject {
 public:
  QuitGuard(QWindow* window, std::function<std::optional<std::string>()> ask, std::function<void(std::string)> show);
  void allow_and_close();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWindow> window_;
  std::function<std::optional<std::string>()> ask_;
  std::function<void(std::string)> show_;
  bool allowed_ = false;
};

}  // namespace kr

#pragma once
// A set of a window's screens that travels as one value: `ScreenSet<LiveScreen, VodScreen>` has the members
// `live` and `vod`, and is made from the whole window in one call (the window is every screen at once), from a
// larger set, or from one screen of each kind. `ScreenSetGuard` holds such a set weakly for handlers and
// answers that land later.

#include <QObject>
#include <QThread>
#include <tuple>
#include <type_traits>
#include <utility>

#include "screen_guard.h"

namespace kr {

class WindowScreen;
class DialogsScreen;
class LiveScreen;
class PlayerScreen;
class GuideScreen;
class VodScreen;
class SearchScreen;
class RecordingsScreen;
class SettingsScreen;
class ProfilesScreen;
class PlaylistsScreen;

// Each screen's member name in a set; `get` reaches it without naming it.
template <class Screen>
struct ScreenSlot;
template <>
struct ScreenSlot<WindowScreen> {
  WindowScreen& window;
  WindowScreen& get() const { return window; }
};
template <>
struct ScreenSlot<DialogsScreen> {
  DialogsScreen& dialogs;
  DialogsScreen& get() const { return dialogs; }
};
template <>
struct ScreenSlot<LiveScreen> {
  LiveScreen& live;
  LiveScreen& get() const { return live; }
};
template <>
struct ScreenSlot<PlayerScreen> {
  PlayerScreen& player;
  PlayerScreen& get() const { return player; }
};
template <>
struct ScreenSlot<GuideScreen> {
  GuideScreen& guide;
  GuideScreen& get() const { return guide; }
};
template <>
struct ScreenSlot<VodScreen> {
  VodScreen& vod;
  VodScreen& get() const { return vod; }
};
template <>
struct ScreenSlot<SearchScreen> {
  SearchScreen& search;
  SearchScreen& get() const { return search; }
};
template <>
struct ScreenSlot<RecordingsScreen> {
  RecordingsScreen& recordings;
  RecordingsScreen& get() const { return recordings; }
};
template <>
struct ScreenSlot<SettingsScreen> {
  SettingsScreen& settings;
  SettingsScreen& get() const { return settings; }
};
template <>
struct ScreenSlot<ProfilesScreen> {
  ProfilesScreen& profiles;
  ProfilesScreen& get() const { return profiles; }
};
template <>
struct ScreenSlot<PlaylistsScreen> {
  PlaylistsScreen& playlists;
  PlaylistsScreen& get() const { return playlists; }
};

template <class... Screen>
struct ScreenSet : ScreenSlot<Screen>... {
  // One screen of each kind, in the set's order (a test may give screens of different windows).
  explicit ScreenSet(Screen&... screens) : ScreenSlot<Screen>{screens}... {}
  // The whole window, which is each of these screens.
  template <class Window>
  requires(!std::is_same_v<std::remove_cv_t<Window>, ScreenSet> && (std::is_convertible_v<Window&, Screen&> && ...))
      ScreenSet(Window& window)  // NOLINT(google-explicit-constructor)
      : ScreenSlot<Screen>{window}... {}
  // A larger set: these screens of it.
  template <class... Other>
  requires(!std::is_same_v<ScreenSet<Other...>, ScreenSet>)
      ScreenSet(const ScreenSet<Other...>& other)  // NOLINT(google-explicit-constructor)
      : ScreenSlot<Screen>{static_cast<const ScreenSlot<Screen>&>(other).get()}... {}
};

// A weak handle to a set of screens, for what a window keeps or a worker posts back: alive only while every
// screen of the set is, since the work it guards may reach any of them.
template <class... Screen>
class ScreenSetGuard {
 public:
  ScreenSetGuard() = default;
  explicit ScreenSetGuard(const ScreenSet<Screen...>& screens)
      : guards_(ScreenGuard<Screen>(static_cast<const ScreenSlot<Screen>&>(screens).get())...) {}
  // The guard of these screens of a larger guarded set, for the part of the work that needs only them.
  template <class... Other>
  requires(!std::is_same_v<ScreenSetGuard<Other...>, ScreenSetGuard>)
      ScreenSetGuard(const ScreenSetGuard<Other...>& other)  // NOLINT(google-explicit-constructor)
      : guards_(std::get<ScreenGuard<Screen>>(other.guards_)...) {}

  explicit operator bool() const { return (static_cast<bool>(std::get<ScreenGuard<Screen>>(guards_)) && ...); }
  // Only while alive.
  ScreenSet<Screen...> operator*() const { return ScreenSet<Screen...>(*std::get<ScreenGuard<Screen>>(guards_)...); }
  // `weak->live`: one member of the set, only while alive.
  struct Members {
    ScreenSet<Screen...> set;
    const ScreenSet<Screen...>* operator->() const { return &set; }
  };
  Members operator->() const { return Members{**this}; }
  // The first screen's window QObject while every screen is alive, else null: a context for timers and
  // queued calls.
  QObject* window_object() const { return *this ? std::get<0>(guards_).window_object() : nullptr; }
  // Alive and on its window's thread: what a handler or a posted answer checks before it touches a screen.
  bool here() const {
    const QObject* window = window_object();
    return window && window->thread() == QThread::currentThread();
  }

 private:
  template <class...>
  friend class ScreenSetGuard;
  std::tuple<ScreenGuard<Screen>...> guards_;
};

template <class... Screen>
ScreenSetGuard(const ScreenSet<Screen...>&) -> ScreenSetGuard<Screen...>;

// A guard over these screens of a larger set or of the whole window: `guard_over<LiveScreen, GuideScreen>(w)`.
template <class... Screen, class From>
ScreenSetGuard<Screen...> guard_over(From& from) {
  return ScreenSetGuard<Screen...>(ScreenSet<Screen...>(from));
}

// A handler over guarded screens: the body runs only while every screen of the set is alive and on its
// window's thread, and it is handed the set, never the guard, so it can reach no screen the test left out.
// `guarded(guard_over<LiveScreen, GuideScreen>(w), [state](const auto& s, int row) { … s.live … })`.
template <class... Screen, class Body>
auto guarded(ScreenSetGuard<Screen...> weak, Body body) {
  return [weak = std::move(weak), body = std::move(body)](auto&&... args) {
    if (weak.here()) body(*weak, std::forward<decltype(args)>(args)...);
  };
}

}  // namespace kr

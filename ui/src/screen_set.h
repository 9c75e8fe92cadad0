#pragma once
// A set of a window's screens that travels as one value: `ScreenSet<LiveScreen, VodScreen>` has the members
// `live` and `vod`, and is made from the whole window in one call (the window is every screen at once), from a
// larger set, or from one screen of each kind. `ScreenSetGuard` holds such a set weakly; handlers and answers
// that land later hold it through `guarded` or a `WeakScreens`, which reach the screens only through a body.

#include <QObject>
#include <QPointer>
#include <QThread>
#include <concepts>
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

// Whether a type is one screen's contract (it has a member in a set), not the whole window.
template <class T>
concept WindowContract = requires {
  sizeof(ScreenSlot<T>);
};

// What a handler, an answer posted back or an object the window keeps holds of the window's screens: weakly,
// and with no way to reach them but `run(body)`, which hands the body the set only while every screen of it is
// alive and on its window's thread. `WeakScreens<LiveScreen, GuideScreen>(w)` holds those screens of a window
// or of a larger set; `WeakScreens<MainWindow>` holds a whole window and hands the body the window itself.
template <class... Screen>
class WeakScreens {
 public:
  // What `run` hands the body.
  using Reached = ScreenSet<Screen...>;
  WeakScreens() = default;
  template <class From>
  requires(sizeof...(Screen) > 0 && !std::is_same_v<std::remove_cvref_t<From>, WeakScreens> &&
           std::is_constructible_v<ScreenSet<Screen...>, From&>) explicit WeakScreens(From&& from)
      : guard_(guard_over<Screen...>(from)) {}
  // A weak handle to the whole window, which is each of these screens; null holds nothing.
  template <class Window>
  requires(std::is_convertible_v<Window*, Screen*>&&...)
      WeakScreens(const QPointer<Window>& window)  // NOLINT(google-explicit-constructor)
      : guard_(window ? guard_over<Screen...>(*window) : ScreenSetGuard<Screen...>()) {}
  // These screens of a larger held set, for the part of the work that needs only them.
  template <class... Other>
  requires(!std::is_same_v<WeakScreens<Other...>, WeakScreens>)
      WeakScreens(const WeakScreens<Other...>& other)  // NOLINT(google-explicit-constructor)
      : guard_(other.guard_) {}

  // Whether every screen is still there (and so whether `run` would run).
  explicit operator bool() const { return static_cast<bool>(guard_); }
  bool here() const { return guard_.here(); }
  // The window's QObject while every screen is alive, else null: a context for timers and queued calls.
  QObject* window_object() const { return guard_.window_object(); }
  // The body's result, or its type's default once a screen has gone.
  template <class Body>
  auto run(Body&& body) const {
    using Result = decltype(body(std::declval<const ScreenSet<Screen...>&>()));
    if (!guard_.here()) return Result();
    return std::forward<Body>(body)(*guard_);
  }
  // The same on whichever thread asks: for the scene graph's render thread, which draws into the player's
  // screen while the window is there.
  template <class Body>
  auto run_off_thread(Body&& body) const {
    using Result = decltype(body(std::declval<const ScreenSet<Screen...>&>()));
    if (!guard_) return Result();
    return std::forward<Body>(body)(*guard_);
  }

 private:
  template <class...>
  friend class WeakScreens;
  ScreenSetGuard<Screen...> guard_;
};

// The whole window, which is every screen at once: the body is handed the window.
template <class Window>
requires(!WindowContract<Window>) class WeakScreens<Window> {
 public:
  using Reached = Window;
  WeakScreens() = default;
  explicit WeakScreens(Window& window) : window_(&window) {}
  WeakScreens(QPointer<Window> window) : window_(std::move(window)) {}  // NOLINT(google-explicit-constructor)

  explicit operator bool() const { return !window_.isNull(); }
  bool here() const { return window_ && window_->thread() == QThread::currentThread(); }
  QObject* window_object() const { return window_.data(); }
  template <class Body>
  auto run(Body&& body) const {
    using Result = decltype(body(std::declval<Window&>()));
    if (!here()) return Result();
    return std::forward<Body>(body)(*window_);
  }

 private:
  QPointer<Window> window_;
};

template <class T>
inline constexpr bool kIsScreenSet = false;
template <class... Screen>
inline constexpr bool kIsScreenSet<ScreenSet<Screen...>> = true;

template <class... Screen>
WeakScreens(const ScreenSet<Screen...>&) -> WeakScreens<Screen...>;
// One screen, or the whole window.
template <class One>
requires(!kIsScreenSet<std::remove_cv_t<One>>) WeakScreens(One&)
->WeakScreens<One>;

template <class T>
inline constexpr bool kIsWeakScreens = false;
template <class... Screen>
inline constexpr bool kIsWeakScreens<WeakScreens<Screen...>> = true;

// A handler over held screens: the body runs only while every screen is alive and on its window's thread, and
// it is handed the set (or the whole window), never the hold, so it can reach no screen the test left out.
// `guarded<LiveScreen, GuideScreen>(w, [state](const auto& s, int row) { … s.live … })` holds those screens of
// a window or a set; `guarded(set, body)` holds the whole set, `guarded(window, body)` the whole window, and
// `guarded(held, body)` what a `WeakScreens` holds. A handler whose callback returns a value gives its type's
// default once a screen has gone.
template <class... Screen, class From, class Body>
auto guarded(From&& from, Body body) {
  if constexpr (kIsWeakScreens<std::remove_cvref_t<From>>) {
    static_assert(sizeof...(Screen) == 0, "a held set is guarded whole");
    using Reached = typename std::remove_cvref_t<From>::Reached;
    // Constrained, so that a signal's connection finds how many of its arguments the body takes.
    return [ weak = std::forward<From>(from), body = std::move(body) ](
        auto&&... args) requires std::invocable<const Body&, Reached&, decltype(args)...> {
      return weak.run([&](auto&& s) { return body(s, std::forward<decltype(args)>(args)...); });
    };
  } else if constexpr (sizeof...(Screen) > 0) {
    return guarded(WeakScreens<Screen...>(from), std::move(body));
  } else {
    return guarded(WeakScreens(from), std::move(body));
  }
}

}  // namespace kr

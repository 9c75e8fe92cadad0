/*
 * Stands in for a real player: readings come from maps the test fills, and commands, loads and
 * snapshot paths are kept in the order they were made. A name missing from a map reads as nullopt,
 * like a property with no value.
 */
#pragma once
// A player whose readings the test sets, and which records what it was told.

#include <map>
#include <string>
#include <vector>

#include "playback/player.h"

namespace kr::test {

class FakePlayer : public Player {
 public:
  std::map<std::string, std::string> text;
  std::map<std::string, double> doubles;
  std::map<std::string, int64_t> ints;
  std::vector<std::vector<std::string>> commands;
  std::vector<std::string> snapshots;
  // Every load_url_at: the address and its start in seconds.
  std::vector<std::pair<std::string, double>> loads_at;
  bool muted = false;

  void command(const std::vector<std::string>& args) override { commands.push_back(args); }
  // Changes the text map alone: after setting "x" to "5", the text reading is "5", but the double
  // and integer readings stay as the test left them.
  void set_property(const std::string& name, const std::string& value) override { text[name] = value; }
  std::optional<std::string> get_text_property(const std::string& name) override {
    auto it = text.find(name);
    return it == text.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<double> get_double_property(const std::string& name) override {
    auto it = doubles.find(name);
    return it == doubles.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<int64_t> get_int_property(const std::string& name) override {
    auto it = ints.find(name);
    return it == ints.end() ? std::nullopt : std::optional(it->second);
  }
  void load_url_at(const std::string& url, double start_seconds) override {
    loads_at.emplace_back(url, start_seconds);
    // The base version still runs after the call is noted, so any command it gives through this
    // object is recorded too.
    Player::load_url_at(url, start_seconds);
  }
  void set_mute(bool m) override { muted = m; }
  bool is_muted() override { return muted; }
  void request_frame_snapshot(const std::string& path) override { snapshots.push_back(path); }
};

}  // namespace kr::test

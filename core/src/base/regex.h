#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// A compiled PCRE2 pattern in UTF + UCP mode (Unicode classes, \b and case folding).
// Matching is safe from several threads at once. A match error (bad UTF-8, match limit)
// counts as no match.
class Regex {
 public:
  struct Options {
    bool caseless = false;
    uint32_t match_limit = 1'000'000;
  };

  // nullopt when the pattern does not compile.
  static std::optional<Regex> compile(std::string_view pattern, Options options);
  static std::optional<Regex> compile(std::string_view pattern) { return compile(pattern, Options{}); }

  struct Match {
    // Byte offsets of the whole match (group 0) and each capture group; an unset group is {npos, npos}.
    std::vector<std::pair<size_t, size_t>> groups;
    size_t begin() const { return groups[0].first; }
    size_t end() const { return groups[0].second; }
    std::string_view group(std::string_view subject, size_t i) const;
  };

  bool search(std::string_view subject) const;
  std::optional<Match> find(std::string_view subject, size_t start = 0) const;
  // Replaces the first match; "$1" and "${name}" in the replacement refer to groups.
  // The subject is returned unchanged when nothing matches or on an error.
  std::string replace_first(std::string_view subject, std::string_view replacement) const;
  std::string replace_all(std::string_view subject, std::string_view replacement) const;

 private:
  struct Impl;
  explicit Regex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::string substitute(std::string_view subject, std::string_view replacement, bool all) const;
  std::shared_ptr<const Impl> impl_;
};

}  // namespace kr

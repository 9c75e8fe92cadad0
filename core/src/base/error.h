#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace kr {

// The one error of the library and provider layer. The text is what the user reads.
class CoreError {
 public:
  enum class Kind { Database, Network, NotPlaylist, LoginRefused, Message };

  static CoreError database(std::string detail, int code = 1) { return {Kind::Database, std::move(detail), code}; }
  static CoreError network(std::string detail) { return {Kind::Network, std::move(detail), 0}; }
  static CoreError not_playlist(std::string what) { return {Kind::NotPlaylist, std::move(what), 0}; }
  static CoreError login_refused() { return {Kind::LoginRefused, {}, 0}; }
  static CoreError message(std::string sentence) { return {Kind::Message, std::move(sentence), 0}; }

  Kind kind() const { return kind_; }
  // The payload: the database's message, the network description, what came instead of a playlist, or the sentence.
  const std::string& detail() const { return detail_; }
  // SQLite's extended result code for Database errors, 0 otherwise.
  int db_code() const { return db_code_; }

  bool operator==(const CoreError&) const = default;

 private:
  CoreError(Kind kind, std::string detail, int code) : kind_(kind), detail_(std::move(detail)), db_code_(code) {}

  Kind kind_;
  std::string detail_;
  int db_code_;
};

std::string display_core_error(const CoreError& e);

template <class T>
using Result = std::expected<T, CoreError>;

using Status = Result<void>;

inline std::unexpected<CoreError> fail(CoreError e) { return std::unexpected<CoreError>(std::move(e)); }

}  // namespace kr

// Propagates the error of a Result expression; yields nothing.
#define KR_TRY_VOID(expr)                                                      \
  do {                                                                         \
    auto&& kr_try_result_ = (expr);                                            \
    if (!kr_try_result_) return ::kr::fail(std::move(kr_try_result_).error()); \
  } while (false)

#define KR_CONCAT_INNER_(a, b) a##b
#define KR_CONCAT_(a, b) KR_CONCAT_INNER_(a, b)

// Evaluates a Result expression into `lhs` (a declaration or an lvalue), propagating its error.
#define KR_TRY_ASSIGN(lhs, expr) KR_TRY_ASSIGN_IMPL_(KR_CONCAT_(kr_try_tmp_, __LINE__), lhs, expr)
#define KR_TRY_ASSIGN_IMPL_(tmp, lhs, expr)            \
  auto tmp = (expr);                                   \
  if (!tmp) return ::kr::fail(std::move(tmp).error()); \
  lhs = std::move(*tmp)

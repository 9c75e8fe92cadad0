#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/error.h"

namespace kr::sql {

class Connection;

// Bound NULL.
struct Null {};

// A prepared statement borrowed from the connection's cache. Dropping it resets the
// statement and clears its bindings, so no read snapshot outlives its use.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  // Parameters are 1-based, as in SQL. A bind failure is reported by the next step().
  Statement& bind(int index, int64_t v);
  Statement& bind(int index, int v) { return bind(index, static_cast<int64_t>(v)); }
  Statement& bind(int index, uint32_t v) { return bind(index, static_cast<int64_t>(v)); }
  Statement& bind(int index, bool v) { return bind(index, static_cast<int64_t>(v ? 1 : 0)); }
  Statement& bind(int index, double v);
  Statement& bind(int index, std::string_view v);
  Statement& bind(int index, const std::string& v) { return bind(index, std::string_view(v)); }
  Statement& bind(int index, const char* v) { return bind(index, std::string_view(v)); }
  Statement& bind(int index, Null);
  // Texts bound from here on are not copied: the caller keeps them alive until the statement
  // has run and rebinds every text before the next step (a bulk insert spent a tenth of its time copying).
  Statement& borrow_texts() {
    borrow_texts_ = true;
    return *this;
  }
  template <class T>
  Statement& bind(int index, const std::optional<T>& v) {
    if (v) return bind(index, *v);
    return bind(index, Null{});
  }

  // Binds ?1, ?2, ... in order.
  template <class... A>
  Statement& bind_all(const A&... args) {
    return bind_all_at(1, args...);
  }
  // Binds ?first, ?first+1, ... in order.
  template <class... A>
  Statement& bind_all_at(int first, const A&... args) {
    int i = first - 1;
    (bind(++i, args), ...);
    return *this;
  }

  // true: a row is ready; false: done.
  Result<bool> step();
  // Steps to the end, for statements that return no rows (or whose rows are ignored), then rewinds
  // the statement so it can be bound and run again.
  Status run();
  // Rewinds the statement; bindings stay until rebound.
  void reset();

  // Strict column readers: a NULL or a value of another type fails with a Database error
  // that names the column. Optional readers accept NULL.
  Result<int64_t> column_int64(int col);
  Result<int32_t> column_int32(int col);
  Result<uint32_t> column_uint32(int col);
  Result<bool> column_bool(int col);      // any integer; not 0 is true
  Result<double> column_double(int col);  // REAL or INTEGER
  Result<std::string> column_text(int col);
  Result<std::optional<int64_t>> column_opt_int64(int col);
  Result<std::optional<int32_t>> column_opt_int32(int col);
  Result<std::optional<double>> column_opt_double(int col);
  Result<std::optional<std::string>> column_opt_text(int col);
  bool column_is_null(int col);

  template <class T>
  Result<T> column(int col);

  // Reads columns first, first+1, ... as the given types.
  template <class... T>
  Result<std::tuple<T...>> columns(int first = 0) {
    return columns_impl<T...>(first, std::index_sequence_for<T...>{});
  }

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  friend class Connection;
  Statement(Connection* conn, sqlite3_stmt* stmt, bool* in_use, bool owned);

  CoreError column_error(int col, const char* wanted);
  CoreError last_error();

  template <class... T, std::size_t... I>
  Result<std::tuple<T...>> columns_impl(int first, std::index_sequence<I...>) {
    std::optional<CoreError> err;
    auto take = [&]<class U>(int col) -> U {
      if (err) return U{};
      auto r = column<U>(col);
      if (!r) {
        err = r.error();
        return U{};
      }
      return std::move(*r);
    };
    std::tuple<T...> out{take.template operator()<T>(first + static_cast<int>(I))...};
    if (err) return fail(*err);
    return out;
  }

  Connection* conn_;
  sqlite3_stmt* stmt_;
  bool* in_use_;  // the cache's flag; null for statements prepared outside the cache
  bool owned_;
  int bind_error_ = SQLITE_OK;
  bool borrow_texts_ = false;
};

// One SQLite connection, used by one thread, with its prepared-statement cache.
class Connection {
 public:
  static Result<Connection> open(const std::string& path, int flags);
  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  ~Connection();

  explicit operator bool() const { return db_ != nullptr; }
  sqlite3* raw() const { return db_; }

  // Runs a batch of statements; rows they return are ignored.
  Status exec(const char* batch);
  // A cached prepared statement for this exact text. A statement already in use (nested
  // use of the same text) gets a fresh, uncached one.
  Result<Statement> prepare(std::string_view sql);

  int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }

  CoreError error() const;

 private:
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };
  void close();

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Cached>> cache_;
};

// A deferred transaction that rolls back when dropped without commit.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& conn);
  Transaction(Transaction&& other) noexcept : conn_(other.conn_) { other.conn_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  Status commit();

 private:
  explicit Transaction(Connection* conn) : conn_(conn) {}
  Connection* conn_;
};

CoreError error_of(sqlite3* db, int rc);

template <class T>
Result<T> Statement::column(int col) {
  if constexpr (std::is_same_v<T, int64_t>)
    return column_int64(col);
  else if constexpr (std::is_same_v<T, int32_t>)
    return column_int32(col);
  else if constexpr (std::is_same_v<T, uint32_t>)
    return column_uint32(col);
  else if constexpr (std::is_same_v<T, bool>)
    return column_bool(col);
  else if constexpr (std::is_same_v<T, double>)
    return column_double(col);
  else if constexpr (std::is_same_v<T, std::string>)
    return column_text(col);
  else if constexpr (std::is_same_v<T, std::optional<int64_t>>)
    return column_opt_int64(col);
  else if constexpr (std::is_same_v<T, std::optional<int32_t>>)
    return column_opt_int32(col);
  else if constexpr (std::is_same_v<T, std::optional<double>>)
    return column_opt_double(col);
  else if constexpr (std::is_same_v<T, std::optional<std::string>>)
    return column_opt_text(col);
  else
    static_assert(sizeof(T) == 0, "unsupported column type");
}

// Runs a query and reads every row with `read`, which takes the statement and returns Result<Row>.
template <class Row, class Read>
Result<std::vector<Row>> collect(Statement& st, Read&& read) {
  std::vector<Row> out;
  for (;;) {
    auto more = st.step();
    if (!more) return fail(more.error());
    if (!*more) return out;
    auto row = read(st);
    if (!row) return fail(row.error());
    out.push_back(std::move(*row));
  }
}

// The first column of the single row of a query (COUNT(*) and the like).
template <class T>
Result<T> scalar(Statement& st) {
  auto more = st.step();
  if (!more) return fail(more.error());
  if (!*more) return fail(CoreError::database("query returned no rows"));
  return st.column<T>(0);
}

}  // namespace kr::sql

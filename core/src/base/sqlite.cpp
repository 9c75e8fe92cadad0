/*
 * A thin layer over the SQLite C API that turns result codes into CoreError values and ties
 * statement and transaction lifetimes to C++ scopes. A Connection hands out Statement objects from
 * a cache keyed by SQL text; each borrowed one marks its cache entry busy until its destructor
 * rewinds it and gives it back. Callers bind, step, then read columns of the current row; bind
 * errors are held back and surface at the next step. Statement and Transaction keep a plain
 * pointer to the Connection object, so it must outlive them and must not be moved while they are
 * alive.
 */
#include "base/sqlite.h"

#include <limits>
#include <string>

namespace kr::sql {

// Must run right after the failing call, because the next call on the same handle can overwrite
// the message that sqlite3_errmsg returns. Without a handle only the generic text for rc is
// available.
CoreError error_of(sqlite3* db, int rc) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return CoreError::database(std::move(msg), rc);
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Connection* conn, sqlite3_stmt* stmt, bool* in_use, bool owned)
    : conn_(conn), stmt_(stmt), in_use_(in_use), owned_(owned) {}

Statement::Statement(Statement&& other) noexcept
    : conn_(other.conn_),
      stmt_(other.stmt_),
      in_use_(other.in_use_),
      owned_(other.owned_),
      bind_error_(other.bind_error_),
      borrow_texts_(other.borrow_texts_) {
  // The emptied source must neither finalize the statement nor clear the busy flag, since both now
  // belong to the new object.
  other.stmt_ = nullptr;
  other.in_use_ = nullptr;
}

Statement::~Statement() {
  if (!stmt_) return;
  if (owned_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // A cached statement is rewound rather than finalized. The reset ends its read, clearing the
  // bindings lets go of borrowed text pointers, and the busy flag drops last, once the statement
  // is ready for the next prepare().
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  if (in_use_) *in_use_ = false;
}

Statement& Statement::bind(int index, int64_t v) {
  const int rc = sqlite3_bind_int64(stmt_, index, v);
  // The first failure is kept so that chained binds report the original cause. Nothing clears it,
  // not even reset(), so later steps of this object fail too.
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind(int index, double v) {
  const int rc = sqlite3_bind_double(stmt_, index, v);
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind(int index, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the text at once; SQLITE_STATIC keeps only the pointer. The
  // length is passed explicitly, so the view needs no terminating zero. A view whose data() is
  // null binds NULL, not empty text.
  const int rc = sqlite3_bind_text64(stmt_, index, v.data(), v.size(), borrow_texts_ ? SQLITE_STATIC : SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind(int index, Null) {
  const int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

CoreError Statement::last_error() { return error_of(conn_->raw(), sqlite3_errcode(conn_->raw())); }

Result<bool> Statement::step() {
  // Checked before SQLite is called, so a statement with a parameter that failed to bind never
  // executes.
  if (bind_error_ != SQLITE_OK) {
    return fail(CoreError::database(std::string("cannot bind parameter: ") + sqlite3_errstr(bind_error_), bind_error_));
  }
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(error_of(conn_->raw(), rc));
}

Status Statement::run() {
  for (;;) {
    auto more = step();
    if (!more || !*more) {
      // Needed on both paths: SQLite refuses new bindings on a statement that has been stepped and
      // not reset. The error text was already copied inside step(), so the reset cannot disturb
      // it.
      sqlite3_reset(stmt_);
      if (!more) return fail(more.error());
      return {};
    }
  }
}

void Statement::reset() { sqlite3_reset(stmt_); }

namespace {
const char* type_name(int t) {
  switch (t) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "NULL";
  }
}
}  // namespace

// Builds messages such as "column 2 (title) holds NULL where INTEGER was expected". An
// out-of-range index has no name, so it shows "?" and the text says the column does not exist.
CoreError Statement::column_error(int col, const char* wanted) {
  const char* name = sqlite3_column_name(stmt_, col);
  std::string msg = "column " + std::to_string(col) + " (" + (name ? name : "?") + ")";
  if (col < 0 || col >= sqlite3_column_count(stmt_)) {
    msg += " does not exist";
  } else {
    msg += std::string(" holds ") + type_name(sqlite3_column_type(stmt_, col)) + " where " + wanted + " was expected";
  }
  return CoreError::database(std::move(msg), SQLITE_MISMATCH);
}

bool Statement::column_is_null(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

Result<int64_t> Statement::column_int64(int col) {
  // The stored type is tested first because SQLite would otherwise convert silently, for example
  // reading the text "12abc" as 12.
  if (col < 0 || col >= sqlite3_column_count(stmt_) || sqlite3_column_type(stmt_, col) != SQLITE_INTEGER) {
    return fail(column_error(col, "INTEGER"));
  }
  return sqlite3_column_int64(stmt_, col);
}

Result<int32_t> Statement::column_int32(int col) {
  auto v = column_int64(col);
  if (!v) return fail(v.error());
  if (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) {
    return fail(column_error(col, "a 32-bit INTEGER"));
  }
  return static_cast<int32_t>(*v);
}

Result<uint32_t> Statement::column_uint32(int col) {
  auto v = column_int64(col);
  if (!v) return fail(v.error());
  if (*v < 0 || *v > std::numeric_limits<uint32_t>::max()) return fail(column_error(col, "an unsigned 32-bit INTEGER"));
  return static_cast<uint32_t>(*v);
}

Result<bool> Statement::column_bool(int col) {
  auto v = column_int64(col);
  if (!v) return fail(v.error());
  return *v != 0;
}

Result<double> Statement::column_double(int col) {
  // INTEGER is accepted as well, so a stored 3 reads as 3.0; TEXT and NULL are still refused.
  if (col >= 0 && col < sqlite3_column_count(stmt_)) {
    const int t = sqlite3_column_type(stmt_, col);
    if (t == SQLITE_FLOAT || t == SQLITE_INTEGER) return sqlite3_column_double(stmt_, col);
  }
  return fail(column_error(col, "REAL"));
}

Result<std::string> Statement::column_text(int col) {
  if (col < 0 || col >= sqlite3_column_count(stmt_) || sqlite3_column_type(stmt_, col) != SQLITE_TEXT) {
    return fail(column_error(col, "TEXT"));
  }
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  // Asked for after sqlite3_column_text, which may convert the value and change its byte count.
  // Using this length also preserves zero bytes inside the text.
  const int n = sqlite3_column_bytes(stmt_, col);
  return std::string(p ? p : "", static_cast<size_t>(n));
}

Result<std::optional<int64_t>> Statement::column_opt_int64(int col) {
  // The range test comes first so that a wrong index falls through to the strict reader and fails,
  // instead of passing for a NULL. The other optional readers follow the same pattern.
  if (col >= 0 && col < sqlite3_column_count(stmt_) && column_is_null(col)) return std::optional<int64_t>{};
  auto v = column_int64(col);
  if (!v) return fail(v.error());
  return std::optional<int64_t>(*v);
}

Result<std::optional<int32_t>> Statement::column_opt_int32(int col) {
  if (col >= 0 && col < sqlite3_column_count(stmt_) && column_is_null(col)) return std::optional<int32_t>{};
  auto v = column_int32(col);
  if (!v) return fail(v.error());
  return std::optional<int32_t>(*v);
}

Result<std::optional<double>> Statement::column_opt_double(int col) {
  if (col >= 0 && col < sqlite3_column_count(stmt_) && column_is_null(col)) return std::optional<double>{};
  auto v = column_double(col);
  if (!v) return fail(v.error());
  return std::optional<double>(*v);
}

Result<std::optional<std::string>> Statement::column_opt_text(int col) {
  if (col >= 0 && col < sqlite3_column_count(stmt_) && column_is_null(col)) return std::optional<std::string>{};
  auto v = column_text(col);
  if (!v) return fail(v.error());
  return std::optional<std::string>(std::move(*v));
}

// ---------------------------------------------------------------- Connection

Result<Connection> Connection::open(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails. The message lives in that handle,
    // so it is copied before the close.
    CoreError e = error_of(db, rc);
    sqlite3_close_v2(db);
    return fail(std::move(e));
  }
  // From here on errors carry extended codes, so a comparison with a primary code such as
  // SQLITE_BUSY has to look at the low byte only.
  sqlite3_extended_result_codes(db, 1);
  Connection c;
  c.db_ = db;
  return c;
}

Connection::Connection(Connection&& other) noexcept : db_(other.db_), cache_(std::move(other.cache_)) {
  other.db_ = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    cache_ = std::move(other.cache_);
    other.db_ = nullptr;
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  // Cached statements are finalized before the handle closes, so no borrowed Statement may still
  // be in use at this point.
  for (auto& [sql, c] : cache_) sqlite3_finalize(c->stmt);
  cache_.clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

CoreError Connection::error() const { return error_of(db_, sqlite3_errcode(db_)); }

Status Connection::exec(const char* batch) {
  char* msg = nullptr;
  const int rc = sqlite3_exec(db_, batch, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    // Copied before sqlite3_free, which releases the buffer SQLite allocated. Statements of the
    // batch that ran before the failing one keep their effect unless a transaction encloses them.
    std::string text = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return fail(CoreError::database(std::move(text), rc));
  }
  return {};
}

// An idle entry is reused, a busy one leads to a separate statement owned by the caller, and an
// unknown text is compiled and cached. Entries stay until close(), so varying values belong in
// parameters, not in the SQL text. Only the first statement of the text is compiled.
Result<Statement> Connection::prepare(std::string_view sql) {
  auto it = cache_.find(std::string(sql));
  if (it != cache_.end() && !it->second->in_use) {
    it->second->in_use = true;
    return Statement(this, it->second->stmt, &it->second->in_use, false);
  }
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                    it == cache_.end() ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(error_of(db_, rc));
  }
  // SQLite reports success without a statement when the text holds only white space or comments.
  if (!stmt) return fail(CoreError::database("empty statement", SQLITE_MISUSE));
  if (it != cache_.end()) return Statement(this, stmt, nullptr, true);
  auto cached = std::make_unique<Cached>();
  cached->stmt = stmt;
  cached->in_use = true;
  // The entry sits on the heap behind a unique_ptr, so this address stays valid when the map
  // rehashes.
  bool* flag = &cached->in_use;
  cache_.emplace(std::string(sql), std::move(cached));
  return Statement(this, stmt, flag, false);
}

// ---------------------------------------------------------------- Transaction

Result<Transaction> Transaction::begin(Connection& conn) {
  KR_TRY_VOID(conn.exec("BEGIN DEFERRED"));
  return Transaction(&conn);
}

Transaction::~Transaction() {
  // The result is ignored because SQLite may already have rolled back by itself after some errors,
  // and then ROLLBACK fails harmlessly.
  if (conn_) (void)conn_->exec("ROLLBACK");
}

Status Transaction::commit() {
  Connection* c = conn_;
  auto r = c->exec("COMMIT");
  // After a failed COMMIT, such as a busy database, the pointer stays, so the caller can try again
  // or let the destructor roll back. After success it is null, and commit() must not be called
  // again.
  if (r) conn_ = nullptr;
  return r;
}

}  // namespace kr::sql

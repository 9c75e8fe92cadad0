#pragma once

// Inserts of many rows through one statement that takes several rows at once: SQLite's work per
// statement run (reset, the program's start, the bindings' bookkeeping) is shared by the rows.
// An upsert tail applies row by row in order, so a later duplicate key still wins.

#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "db/database.h"
#include "db/paced_write.h"

namespace kr {

// "INSERT INTO t(a, b) VALUES " + "(?, ?)" for each row + tail.
struct InsertSql {
  std::string_view head;
  int columns = 0;
  std::string_view tail;

  std::string text(size_t rows) const {
    std::string row = "(";
    for (int i = 0; i < columns; ++i) row += i ? ", ?" : "?";
    row += ")";
    std::string out(head);
    for (size_t i = 0; i < rows; ++i) {
      if (i) out += ", ";
      out += row;
    }
    out += tail;
    return out;
  }
};

// Binds `args` from parameter `first` on.
template <class... A>
void bind_from(sql::Statement& st, int first, const A&... args) {
  int i = first - 1;
  (st.bind(++i, args), ...);
}

// `bind(statement, first parameter, row)` binds one row's columns. With `paced`, the rows go in
// its transactions.
template <class Row, class Bind>
Status insert_rows(Db& db, const InsertSql& sql, std::span<const Row> rows, Bind bind, PacedWrite* paced = nullptr) {
  constexpr size_t kRowsAtOnce = 32;
  std::optional<sql::Statement> group;
  if (rows.size() >= kRowsAtOnce) {
    KR_TRY_ASSIGN(auto st, db.prepare(sql.text(kRowsAtOnce)));
    group.emplace(std::move(st));
  }
  KR_TRY_ASSIGN(auto single, db.prepare(sql.text(1)));
  while (!rows.empty()) {
    const size_t n = group && rows.size() >= kRowsAtOnce ? kRowsAtOnce : 1;
    sql::Statement& st = n == 1 ? single : *group;
    if (paced) KR_TRY_VOID(paced->open());
    st.reset();
    for (size_t i = 0; i < n; ++i) bind(st, static_cast<int>(i) * sql.columns + 1, rows[i]);
    KR_TRY_VOID(st.run());
    if (paced) KR_TRY_VOID(paced->wrote());
    rows = rows.subspan(n);
  }
  return {};
}

}  // namespace kr

/*
 * Builds the SQL for a one-row upsert and a kRows-row insert into the same table, and prepares
 * both for insert() to choose between.
 */
#include "db/batched_insert.h"

#include <string>
#include <utility>

namespace kr {

// Numbers run on across rows: 2 columns and 2 rows give "(?1, ?2), (?3, ?4)", so row r starts at 1
// + r * columns, as insert() counts.
std::string insert_values_sql(int columns, int rows) {
  std::string sql;
  int param = 0;
  for (int r = 0; r < rows; ++r) {
    sql += r == 0 ? "(" : ", (";
    for (int c = 0; c < columns; ++c) {
      if (c > 0) sql += ", ";
      sql += "?" + std::to_string(++param);
    }
    sql += ")";
  }
  return sql;
}

Result<BatchedInsert> BatchedInsert::prepare(Db& db, std::string_view into, int columns, std::string_view upsert) {
  const std::string one_sql =
      "INSERT INTO " + std::string(into) + " VALUES " + insert_values_sql(columns, 1) + std::string(upsert);
  const std::string batch_sql =
      "INSERT OR IGNORE INTO " + std::string(into) + " VALUES " + insert_values_sql(columns, static_cast<int>(kRows));
  KR_TRY_ASSIGN(auto one, db.prepare(one_sql));
  KR_TRY_ASSIGN(auto batch, db.prepare(batch_sql));
  one.borrow_texts();
  batch.borrow_texts();
  return BatchedInsert(db, std::move(one), std::move(batch), columns);
}

}  // namespace kr

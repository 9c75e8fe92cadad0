#pragma once

// The client of an Xtream Codes panel's player_api.php and its account check.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "http/http.h"
#include "m3u/key_counter.h"
#include "xtream/json_read.h"

namespace kr::xtream {

inline constexpr uint64_t kMaxAnswerBytes = uint64_t{1} << 30;

struct XtreamClient {
  std::shared_ptr<http::Client> agent;  // shared by copies of the client
  std::string server;                   // normalised, ends with exactly one "/"
  std::string username;
  std::string password;
};

struct XtreamAccount {
  std::optional<std::string> status;
  std::optional<int64_t> exp_date;  // seconds since 1970
  std::optional<int32_t> max_connections;
  std::optional<int32_t> active_cons;
  std::optional<std::string> timezone;
  bool operator==(const XtreamAccount&) const = default;
};

using Extra = std::pair<std::string, std::string>;

XtreamClient new_xtream_client(std::string_view server, std::string_view username, std::string_view password);
std::string normalize_xtream_server(std::string_view text);

// The player_api.php URL of a request, credentials percent-encoded. Never show it unmasked.
std::string xtream_request_url(const XtreamClient& client, const std::optional<std::string>& action,
                               const std::optional<Extra>& extra);

// What a list of categories is read for.
inline constexpr std::string_view kCategoryKeys[] = {"category_id", "category_name"};
// The answer with only the object members named in `keys` (see parse_json_wanted).
Result<Json> xtream_request_wanted(const XtreamClient& client, const std::optional<std::string>& action,
                                   std::span<const std::string_view> keys);
// The same with its members and items as `wanted` gives them; `left_out` as parse_json_wanted counts it.
Result<Json> xtream_request_wanted(const XtreamClient& client, const std::optional<std::string>& action,
                                   const std::optional<Extra>& extra, const WantedMembers& wanted,
                                   uint64_t* left_out = nullptr);

// A list action read element by element (see parse_json_elements); an answer that is
// valid JSON but not an array gives no elements and no error. The body is parsed as it
// arrives, never held whole. False from `on_element` stops the download there, without an
// error. `on_size_hint`, when given, learns a guess of the number of elements (from the
// announced length, once a quarter of it has arrived), so that the caller can reserve its rows
// once.
Status xtream_request_elements(const XtreamClient& client, const std::string& action,
                               std::span<const std::string_view> keys, const std::function<bool(Json&&)>& on_element,
                               const std::function<void(size_t)>& on_size_hint = {},
                               const std::optional<Extra>& extra = std::nullopt);

// A list action's rows as they download, in list order: `read` (element, position) makes the row
// of an element or none to skip it, the position counting the rows made before it. False from
// `on_row` stops the download, without an error.
template <class Row, class Read>
Status xtream_request_rows(const XtreamClient& client, const std::string& action,
                           std::span<const std::string_view> keys, const Read& read,
                           const std::function<bool(Row&&)>& on_row,
                           const std::function<void(size_t)>& on_size_hint = {}) {
  uint32_t position = 0;
  return xtream_request_elements(
      client, action, keys,
      [&](Json&& element) {
        std::optional<Row> row = read(element, position);
        if (!row) return true;
        ++position;
        return on_row(std::move(*row));
      },
      on_size_hint);
}

// Counts a row whose id an earlier row of its list had: the library keeps one row an id, the later one.
template <class Row>
void count_repeated(KeyCounter& seen, const std::optional<Row>& row, TextCuts* cuts) {
  if (row && seen.add(row->source_key) > 1 && cuts) ++cuts->repeated;
}

// The rows of a reader of that form (`rows` (on_row, on_size_hint)) gathered, reserved once.
template <class Row, class Rows>
Result<std::vector<Row>> gather_rows(const Rows& rows) {
  std::vector<Row> out;
  KR_TRY_VOID(rows(
      [&](Row&& row) {
        out.push_back(std::move(row));
        return true;
      },
      [&](size_t n) { out.reserve(n); }));
  return out;
}

// The status within kMaxAccountWordBytes (cut) and a time zone past it left out, counted in `cuts`.
Result<XtreamAccount> xtream_login(const XtreamClient& client, TextCuts* cuts = nullptr);
// After the user_info checks of xtream_login.
XtreamAccount read_xtream_account(const Json& answer, TextCuts* cuts = nullptr);

}  // namespace kr::xtream

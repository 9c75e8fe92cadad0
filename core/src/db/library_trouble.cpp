/*
 * Turns library errors into sentences for a person. Each decision looks at the error's kind first
 * and then at SQLite's primary result code. The start-up message joins a reason and a piece of
 * advice chosen from that code, while the write paths test only for a held lock or a full disk and
 * supply their own clauses.
 */
#include "db/library_trouble.h"

#include <sqlite3.h>

namespace kr {
namespace {

// Both point to string literals, so a Cause can be returned by value. The reason continues a
// sentence, hence lower case and no full stop; the advice is whole sentences.
struct Cause {
  const char* reason;
  const char* advice;
};

constexpr const char* kRestoreAdvice =
    "Move the file out of its folder or rename it, then start KORVANTE again: it makes a new library, and its first "
    "screen can restore a backup file.";

Cause cause_of(const CoreError& error) {
  if (error.kind() != CoreError::Kind::Database) return {"it could not be read", kRestoreAdvice};
  // The low byte is the primary code, so extended codes need no cases of their own:
  // SQLITE_BUSY_SNAPSHOT, 517, masks to 5, which is SQLITE_BUSY.
  switch (error.db_code() & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return {"the file is damaged or is not a KORVANTE library", kRestoreAdvice};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {"another program is using it", "Close the other program and start KORVANTE again."};
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return {"the file or its folder cannot be written (a read-only disk or folder)",
              "Make the file and its folder writable, and start KORVANTE again."};
    case SQLITE_FULL:
      return {"the disk is full", "Free some space on the disk and start KORVANTE again."};
    default:
      return {"the disk reported an error", kRestoreAdvice};
  }
}

}  // namespace

bool is_library_busy(const CoreError& error) {
  if (error.kind() != CoreError::Kind::Database) return false;
  const int primary = error.db_code() & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool is_disk_full(const CoreError& error) {
  return error.kind() == CoreError::Kind::Database && (error.db_code() & 0xff) == SQLITE_FULL;
}

// Both arguments are clauses without closing punctuation, since the semicolon and full stop are
// added here.
std::string disk_full_text(std::string_view failed, std::string_view kept) {
  return "The disk is full, so " + std::string(failed) + "; " + std::string(kept) + ".";
}

std::string write_refused_text(const CoreError& error, std::string_view failed, std::string_view kept) {
  return is_disk_full(error) ? disk_full_text(failed, kept) : display_core_error(error);
}

// The text promises that the file was left as it is, so a caller must not repair or replace it
// before showing this.
LibraryOpenFailure library_open_failure(const std::filesystem::path& file, const CoreError& error) {
  const Cause cause = cause_of(error);
  return {"KORVANTE could not open its library",
          "The library " + file.string() + " could not be opened: " + cause.reason + " (" + display_core_error(error) +
              "). Your playlists, favourites and settings are kept in this file, and it was left as it is. " +
              cause.advice};
}

std::string library_busy_update_text() {
  return "Another program is writing to the library, so the update could not be saved; the lists you had are "
         "kept. Close that program and update again.";
}

}  // namespace kr

#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace kr::test {

// The salt in the header of the library's log: a write that begins the log again from its start gives it a new one.
// Empty while the log has no header.
inline std::string log_salt(const std::filesystem::path& library) {
  std::ifstream in(library.string() + "-wal", std::ios::binary);
  std::string salt(8, '\0');
  in.seekg(16);
  in.read(salt.data(), static_cast<std::streamsize>(salt.size()));
  return in ? salt : std::string();
}

}  // namespace kr::test

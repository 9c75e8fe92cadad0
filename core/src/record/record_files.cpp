#include "record/record_files.h"

#include <array>
#include <cstdio>
#include <fstream>

#include "base/text.h"

namespace kr {

namespace {

// Keeps letters, digits and `extra`; one "_" for every other character.
std::string keep_name_chars(std::string_view text, size_t limit, std::u32string_view extra) {
  std::string out;
  size_t pos = 0;
  for (size_t n = 0; n < limit && pos < text.size(); ++n) {
    const char32_t c = next_code_point(text, pos);
    if (is_alphanumeric(c) || extra.find(c) != std::u32string_view::npos)
      append_utf8(out, c);
    else
      out += '_';
  }
  return out;
}

constexpr std::u32string_view kNameExtras = U" ._-";

}  // namespace

std::string recording_file_name(std::string_view channel_name, std::string_view title, std::string_view date_text) {
  const std::string joined = std::string(channel_name) + " - " + std::string(title);
  return keep_name_chars(joined, 80, kNameExtras) + " " + std::string(date_text) + ".ts";
}

std::string sanitize_download_name(std::string_view name, size_t limit) {
  return keep_name_chars(name, limit, kNameExtras);
}

std::string download_file_stem(std::string_view title) { return trimmed(sanitize_download_name(title, 90)); }

std::string download_extension(std::string_view stored_ref) {
  std::string_view s = stored_ref.substr(0, stored_ref.find_first_of("?#"));
  if (const size_t slash = s.rfind('/'); slash != std::string_view::npos) s.remove_prefix(slash + 1);
  const size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return "mp4";
  const std::string ext = ascii_lower(s.substr(dot + 1));
  for (std::string_view known : {"ts", "webm", "mp4", "mkv", "avi", "mov", "m4v", "wmv", "flv"})
    if (ext == known) return ext;
  return "mp4";
}

std::filesystem::path first_free_path(const std::filesystem::path& folder, std::string_view stem, std::string_view ext,
                                      const std::function<bool(const std::filesystem::path&)>& taken) {
  std::filesystem::path path = folder / (std::string(stem) + "." + std::string(ext));
  for (int n = 2; taken(path); ++n)
    path = folder / (std::string(stem) + " (" + std::to_string(n) + ")." + std::string(ext));
  return path;
}

bool file_has_playable_media(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::array<char, 400> buf{};
  in.read(buf.data(), buf.size());
  const auto got = static_cast<size_t>(in.gcount());
  if (got >= 189 && buf[0] == 0x47 && buf[188] == 0x47) return true;
  if (got < 8) return false;
  const std::string_view box(buf.data() + 4, 4);
  for (std::string_view type : {"moof", "ftyp", "styp", "moov", "sidx"})
    if (box == type) return true;
  return false;
}

}  // namespace kr

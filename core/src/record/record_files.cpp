#include "record/record_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

#include "base/text.h"

namespace kr {

namespace {

// ext4 and most other file systems take at most 255 bytes per name. Names are cut by bytes as well as
// characters so that one of three- or four-byte letters still fits with its extension and a " (n)" suffix.
constexpr size_t kMaxFileNameBytes = 255;
constexpr size_t kSuffixReserveBytes = 16;  // " (" + up to 12 digits + ")", with room to spare
constexpr size_t kMaxExtensionBytes = 5;    // ".webm", the longest of the known ones
constexpr size_t kMaxDownloadStemBytes = kMaxFileNameBytes - kSuffixReserveBytes - kMaxExtensionBytes;
constexpr std::string_view kBlankDownloadStem = "Download";

// Keeps letters, digits and `extra`; one "_" for every other character. Stops at `limit` characters or
// before the character that would pass `max_bytes`, so a cut never splits a character.
std::string keep_name_chars(std::string_view text, size_t limit, std::u32string_view extra,
                            size_t max_bytes = kMaxDownloadStemBytes) {
  std::string out;
  std::string one;
  size_t pos = 0;
  for (size_t n = 0; n < limit && pos < text.size(); ++n) {
    const char32_t c = next_code_point(text, pos);
    one.clear();
    if (is_alphanumeric(c) || extra.find(c) != std::u32string_view::npos)
      append_utf8(one, c);
    else
      one = "_";
    if (out.size() + one.size() > max_bytes) break;
    out += one;
  }
  return out;
}

// A name that starts with "." is hidden in file managers and listings.
std::string_view without_leading_dots(std::string_view name) {
  const size_t first = name.find_first_not_of('.');
  return first == std::string_view::npos ? std::string_view() : name.substr(first);
}

constexpr std::u32string_view kNameExtras = U" ._-";

}  // namespace

std::string recording_file_name(std::string_view channel_name, std::string_view title, std::string_view date_text) {
  const std::string joined = std::string(channel_name) + " - " + std::string(title);
  // The date text and ".ts" follow whole; the cut name takes what is left of the name's bytes.
  const size_t tail = 1 + date_text.size() + 3;
  const size_t budget =
      kMaxFileNameBytes - kSuffixReserveBytes - std::min(tail, kMaxFileNameBytes - kSuffixReserveBytes);
  const std::string name = keep_name_chars(joined, 80, kNameExtras, budget);
  return std::string(without_leading_dots(name)) + " " + std::string(date_text) + ".ts";
}

std::string sanitize_download_name(std::string_view name, size_t limit) {
  return keep_name_chars(name, limit, kNameExtras);
}

std::string download_file_stem(std::string_view title) {
  const std::string cut = sanitize_download_name(title, 90);
  // Dots and blanks at the start go together: ". Film" would otherwise still start with a dot once trimmed.
  std::string_view stem = cut;
  while (!stem.empty() && (stem.front() == '.' || is_white_space(static_cast<unsigned char>(stem.front()))))
    stem.remove_prefix(1);
  stem = trim(stem);
  return stem.empty() ? std::string(kBlankDownloadStem) : std::string(stem);
}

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

#pragma once
// What recordings and downloads are called on disk, and whether a file holds something a player can play.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kr {

// "<channel> - <title>" cut to 80 characters (fewer when they would pass the bytes a file name can hold),
// every character but letters, digits, blank, ".", "_" and "-" made "_", dots at its start dropped, then a
// blank, the date text as given and ".ts".
std::string recording_file_name(std::string_view channel_name, std::string_view title, std::string_view date_text);

// The first `limit` characters of the name, letters, digits, blank, ".", "_" and "-" kept, every other
// character one "_", cut sooner at a character's end so that a file name made of it, an extension and a
// " (n)" suffix stays within 255 bytes. Not trimmed.
std::string sanitize_download_name(std::string_view name, size_t limit);
// The download's file stem: the name sanitised to 90 characters, trimmed, without dots at its start (a
// hidden file otherwise); "Download" when nothing is left.
std::string download_file_stem(std::string_view title);
// The extension of the last path segment of a stream reference when it is a known video one, else "mp4".
std::string download_extension(std::string_view stored_ref);

// `stem.ext` in the folder, else "stem (2).ext", "stem (3).ext" … : the first path for which `taken` is false.
std::filesystem::path first_free_path(const std::filesystem::path& folder, std::string_view stem, std::string_view ext,
                                      const std::function<bool(const std::filesystem::path&)>& taken);

// An MPEG-TS sync byte at 0 and 188, or an MP4 box type at bytes 4-7. Every error reads as false.
bool file_has_playable_media(const std::filesystem::path& path);

}  // namespace kr

#pragma once
// Full-size posters: the viewer that opens at once with the small poster and fetches the large one on a
// worker, and saving it into a file the user picks (or KR_POSTER_PATH), reusing the viewer's download.

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spine/app_state.h"
#include "spine/vod_state.h"
#include "vod/vod_module_state.h"

namespace kr {

class DialogsScreen;
class VodScreen;
class WindowScreen;

inline constexpr uint64_t kPosterBodyLimit = 40ull * 1024 * 1024;
inline constexpr uint32_t kPosterMaxSide = 8192;

// The full-size variants of the library's and the details' posters first, then the posters themselves;
// no URL twice, at most four.
std::vector<std::string> poster_candidate_urls(const VodItem& title);
// "jpg", "png", "gif" or "webp" from the first bytes; none for anything else.
std::optional<std::string> sniff_picture_type(std::string_view bytes);
// The first candidate that gives a picture of a known type no larger than 8192 × 8192, upright ones before
// wide ones (the first wide one is kept as a fallback). Worker threads; blocks for the network.
std::optional<PosterBytes> download_poster(const std::vector<std::string>& urls);
// The path a poster is written to: the target's extension when it names the poster's type ("jpeg" counts
// for "jpg", case aside) or a format that is written (JPEG, PNG: the poster is converted), otherwise the
// poster's extension replaces or joins it.
std::filesystem::path final_poster_path(const std::filesystem::path& target, const std::string& extension);
// Writes the poster; the sentence for the user and whether the file was written.
std::pair<std::string, bool> write_poster_file(const PosterBytes& poster, const std::filesystem::path& target);

void show_full_poster(VodScreen& window, const AppStateBox& state);
// Asks where through the module state's asker, when it is filled.
void save_poster(WindowScreen& window_screen, DialogsScreen& dialogs_screen, VodScreen& vod_screen,
                 const AppStateBox& state, const VodState& vod);
// The UI-thread ends of the two workers.
void deliver_full_poster(VodScreen& window, const AppStateBox& state, const std::string& reference,
                         std::optional<PosterBytes> poster, std::optional<QImage> picture);
void deliver_poster_saved(DialogsScreen& dialogs_screen, VodScreen& vod_screen, const std::string& message, bool saved);

// The user's Downloads folder (XDG), when it exists.
std::optional<std::filesystem::path> downloads_folder_for_save();

}  // namespace kr

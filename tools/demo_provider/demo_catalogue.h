#pragma once

// What the demo provider offers: twelve live channels in three groups (two with catch-up), four films in
// two categories (one long enough to resume, with a backdrop, a trailer and credits) and one series of
// two seasons, their clips, logos, posters and backdrop, and a guide for yesterday, today and tomorrow.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "support/fake_xtream.h"

namespace kr::demo {

// Makes whatever clip, logo or poster is missing in `media` (several ffmpeg runs at once), the clips at
// `frame_rate` frames a second. `announce` is called once, with the number of files to make, before the
// first is made.
std::expected<void, std::string> make_media(const std::filesystem::path& media,
                                            const std::function<void(size_t)>& announce, int frame_rate = 25);

// Fills the panel with the catalogue and serves the media from `media` (made by make_media): live
// channels as endless live streams, catch-up as finished recordings, films and episodes as files.
std::expected<void, std::string> install_catalogue(test::FakeXtreamPanel& panel, const std::filesystem::path& media);

// The XMLTV guide from local midnight yesterday for three days, for channels whose logos live at `base_url`.
std::string demo_guide(int64_t now_seconds, const std::string& base_url);

}  // namespace kr::demo

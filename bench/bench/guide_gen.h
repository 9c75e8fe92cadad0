#pragma once

// A generated XMLTV guide, produced as a byte stream (never held whole): N channels, then
// each channel's programmes of 30 minutes back to back, channel by channel, as providers write them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "base/reader.h"
#include "stalker/links.h"

namespace kr::bench {

inline constexpr const char* kGuideCountries[] = {"UK", "US", "FR", "DE", "IT", "ES", "NL", "PL"};
inline constexpr const char* kGuideGenres[] = {"News", "Sports", "Film", "Kids", "Music", "Documentary"};

// The k-th live channel of `korvante-bench make-m3u`: its entry number, guide id and name.
inline int64_t guide_entry_number(int64_t k) { return k / 4 * 10 + k % 4; }
inline std::string guide_channel_id(int64_t k) {
  const int64_t i = guide_entry_number(k);
  return "ch" + std::to_string(i) + "." + kGuideCountries[i % 8];
}

class GuideGenerator final : public ByteReader {
 public:
  static constexpr int64_t kSlotMs = 30 * 60 * 1000;

  // A lean guide gives each programme a title and a category only, as many providers do, so that one of 5M
  // programmes stays within the 1 GiB an imported guide may unpack to.
  GuideGenerator(int64_t channels, int64_t days, int64_t start_ms, bool lean = false)
      : channels_(channels), slots_(days * 48), start_ms_(start_ms), lean_(lean) {
    pending_ =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
        "<tv generator-info-name=\"bench\">\n";
  }

  Result<size_t> read(std::span<char> out) override {
    while (pending_.size() - used_ < out.size() && !done_) produce();
    const size_t n = std::min(out.size(), pending_.size() - used_);
    std::memcpy(out.data(), pending_.data() + used_, n);
    used_ += n;
    return n;
  }

 private:
  void produce() {
    if (used_ > 0) {
      pending_.erase(0, used_);
      used_ = 0;
    }
    if (channel_ < channels_) {
      const int64_t i = guide_entry_number(channel_);
      pending_ += "  <channel id=\"" + guide_channel_id(channel_) + "\">\n    <display-name>" + kGuideCountries[i % 8] +
                  ": Channel " + std::to_string(i) + " HD</display-name>\n    <icon src=\"http://logos.example.net/" +
                  std::to_string(i) + ".png\"/>\n  </channel>\n";
      ++channel_;
      return;
    }
    if (prog_channel_ >= channels_) {
      pending_ += "</tv>\n";
      done_ = true;
      return;
    }
    const std::string id = guide_channel_id(prog_channel_);
    for (int n = 0; n < 48 && slot_ < slots_; ++n, ++slot_) {
      const int64_t start = start_ms_ + slot_ * kSlotMs;
      const int64_t serial = prog_channel_ * slots_ + slot_;
      pending_ += "  <programme start=\"" + time_text(start) + "\" stop=\"" + time_text(start + kSlotMs) +
                  "\" channel=\"" + id + "\">\n    <title lang=\"en\">Programme " + std::to_string(serial) +
                  "</title>\n";
      if (!lean_) {
        pending_ += "    <sub-title>Episode " + std::to_string(slot_ % 24 + 1) +
                    "</sub-title>\n    <desc lang=\"en\">Guests &amp; news, part " + std::to_string(serial % 997) +
                    ".</desc>\n";
      }
      pending_ +=
          "    <category lang=\"en\">" + std::string(kGuideGenres[serial % 6]) + "</category>\n  </programme>\n";
    }
    if (slot_ >= slots_) {
      slot_ = 0;
      ++prog_channel_;
    }
  }

  static std::string time_text(int64_t ms) { return format_xmltv_time(ms / 1000); }

  int64_t channels_, slots_, start_ms_;
  bool lean_;
  int64_t channel_ = 0, prog_channel_ = 0, slot_ = 0;
  std::string pending_;
  size_t used_ = 0;
  bool done_ = false;
};

}  // namespace kr::bench

#pragma once

// Reading XMLTV guides: guide channels and the programmes of a time window, streamed to a sink.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/field_caps.h"
#include "base/reader.h"
#include "db/guide.h"

namespace kr {

// Where read_xmltv hands each finished guide channel and programme. A failure does not stop
// the reading; the first one is reported in XmltvRead::sink_error.
class GuideSink {
 public:
  virtual ~GuideSink() = default;
  // `epg_id` is trimmed and lower-cased; `display_names` are trimmed, never empty, in document order.
  virtual Status channel(std::string_view epg_id, std::span<const std::string> display_names) = 0;
  // `programme.epg_id` is lower-cased; the title is never empty.
  virtual Status programme(const Programme& programme) = 0;
};

// How the reader's error begins when a document stops before its end.
inline constexpr std::string_view kGuideCutShort = "The TV guide stopped before its end";
// How the reader's error begins when a tag is too long to read whole: the guide is refused.
inline constexpr std::string_view kGuideTagTooLong = "The TV guide holds a tag longer than 1 MiB";
// The reader's error for a document without one channel or programme.
inline constexpr std::string_view kGuideHasNoChannels = "the guide has no channels";

// The caps of the texts the reader hands on: a title, sub-title, category or display name past kMaxTitleBytes and
// a description past kMaxPlotBytes are cut (at a character, with an ellipsis); a channel or programme whose
// guide id is past kMaxGuideIdBytes is left out, since part of an id names another channel. Each is counted.
// An element's text is never held longer than its cap while it is read.
inline constexpr size_t kMaxGuideIdBytes = kMaxTitleBytes;
// Display names a guide channel keeps; the ones after them are left out (and counted).
inline constexpr size_t kMaxDisplayNames = 64;

// A programme that lasts longer than this is a placeholder, not a programme: it is left out (and counted), as
// one that starts or ends before 1970 or after 2100 is.
inline constexpr int64_t kMaxProgrammeMs = 31LL * 86'400'000;

// Where a read error ended the guide before its end, and why: what came before it was read.
struct GuideCut {
  uint64_t at_byte = 0;  // of the document as read (unpacked)
  std::string cause;     // the XML reader's words, "a byte that is not UTF-8"
  bool operator==(const GuideCut&) const = default;
};

struct XmltvRead {
  uint32_t channels = 0;    // channel elements with an id that were closed
  uint32_t programmes = 0;  // programmes handed to the sink
  // Programmes left out because they end before the window or start after it: with none inside, a clock
  // that is far off shows here.
  uint32_t before_window = 0;
  uint32_t after_window = 0;
  // Programmes left out for times that cannot be (see kMaxProgrammeMs).
  uint32_t impossible_times = 0;
  std::optional<CoreError> sink_error;
  // Set when malformed XML after some content ended the reading there.
  std::optional<GuideCut> cut;
  TextCuts cuts;  // texts cut and entries left out by the caps
};

// Reads a plain XML guide. Malformed XML after some content ends the document there (the
// counts so far stand, and `cut` says where and why); before any, it is NotPlaylist. A failed read of the source, or a
// document that stops before its end (a root element never closed), is an error whatever was
// read, so a broken transfer never passes for a short guide; so is a tag too long to read whole.
Result<XmltvRead> read_xmltv(ByteReader& source, int64_t window_start, int64_t window_end, GuideSink& sink);

// An XMLTV time ("20240101193000 +0100") in Unix ms, or none; a zone past ±14:00 gives none.
std::optional<int64_t> parse_xmltv_time(std::string_view text);

// Days from 1970-01-01 to the date (proleptic Gregorian); fields out of range are used as they are.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day);

}  // namespace kr

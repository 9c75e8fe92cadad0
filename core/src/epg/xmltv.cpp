#include "epg/xmltv.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "epg/xml_reader.h"

namespace kr {
namespace {

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Two characters: two ASCII digits, or a sign and one digit.
std::optional<int64_t> read_pair(std::string_view s) {
  if (s.size() != 2 || !is_digit(s[1])) return std::nullopt;
  if (is_digit(s[0])) return (s[0] - '0') * 10 + (s[1] - '0');
  if (s[0] == '+') return s[1] - '0';
  if (s[0] == '-') return -(s[1] - '0');
  return std::nullopt;
}

constexpr int64_t kMaxZoneSeconds = 14 * 3600;

int64_t digits(std::string_view s) {
  int64_t v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

enum class Field { None, Title, SubTitle, Description, Category, DisplayName };

size_t cap_of(Field field) { return field == Field::Description ? kMaxPlotBytes : kMaxTitleBytes; }

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An element's text as it is read, held within the field's cap: what comes past the cap is only looked at,
// so that a text of hundreds of megabytes takes no more memory than a short one.
class CappedText {
 public:
  void start(size_t cap) {
    text_.clear();
    cap_ = cap;
    full_ = false;
    over_ = false;
  }

  void append(std::string_view piece) {
    // Leading white space is trimmed anyway; it must not use up the cap.
    if (text_.empty() && !full_) {
      size_t k = 0;
      while (k < piece.size() && is_ascii_space(piece[k])) ++k;
      piece.remove_prefix(k);
    }
    if (over_) return;
    if (!full_) {
      const size_t room = cap_ - text_.size();
      if (piece.size() <= room) {
        text_.append(piece);
        return;
      }
      size_t end = room;
      while (end > 0 && (static_cast<unsigned char>(piece[end]) & 0xC0) == 0x80) --end;
      text_.append(piece.substr(0, end));
      // A piece may end inside a character (a long CDATA section's does): its start goes too.
      if (end == 0) drop_open_character();
      piece.remove_prefix(end);
      full_ = true;
    }
    // Trailing white space past the cap is trimmed anyway: only more text makes the value too long.
    for (const char c : piece) {
      if (!is_ascii_space(c)) {
        over_ = true;
        return;
      }
    }
  }

  // The trimmed text within the cap; `cut` tells whether it was cut short (and ends with an ellipsis).
  std::string_view value(bool& cut) {
    const std::string_view trimmed = xml::trim_text(text_);
    cut = over_;
    if (!over_) return trimmed;
    constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
    size_t end = std::min(trimmed.size(), cap_ - kEllipsis.size());
    while (end > 0 && end < trimmed.size() && (static_cast<unsigned char>(trimmed[end]) & 0xC0) == 0x80) --end;
    shown_.assign(trimmed.substr(0, end));
    shown_.append(kEllipsis);
    return shown_;
  }

 private:
  void drop_open_character() {
    size_t lead = text_.size();
    while (lead > 0 && text_.size() - lead < 4 && (static_cast<unsigned char>(text_[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return;
    const auto c = static_cast<unsigned char>(text_[lead - 1]);
    const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (text_.size() - (lead - 1) < length) text_.resize(lead - 1);
  }

  std::string text_;
  std::string shown_;
  size_t cap_ = 0;
  bool full_ = false;  // bytes past the cap were left out
  bool over_ = false;  // and some of them were more than white space
};

Field field_of(std::string_view name) {
  switch (name.size()) {
    case 4:
      if (name == "desc") return Field::Description;
      break;
    case 5:
      if (name == "title") return Field::Title;
      break;
    case 8:
      if (name == "category") return Field::Category;
      break;
    case 9:
      if (name == "sub-title") return Field::SubTitle;
      break;
    case 12:
      if (name == "display-name") return Field::DisplayName;
      break;
    default:
      break;
  }
  return Field::None;
}

// "<head> (<detail>)". Out of line: inlined into the reading loop, g++ 12 warns of bounds it does not pass.
[[gnu::noinline]] CoreError with_detail(std::string_view head, std::string_view detail) {
  std::string text(head);
  text += " (";
  text += detail;
  text += ')';
  return CoreError::message(std::move(text));
}

// 1970 to the end of 2100: a guide's time outside it is a placeholder or a mistake.
bool possible_time(int64_t ms) { return ms >= 0 && ms < days_from_civil(2101, 1, 1) * 86'400'000; }

// The reading state of one document.
class XmltvReader {
 public:
  XmltvReader(int64_t window_start, int64_t window_end, GuideSink& sink)
      : window_start_(window_start), window_end_(window_end), sink_(sink) {}

  Result<XmltvRead> run(ByteReader& source) {
    xml::PullReader reader(source);
    for (;;) {
      switch (reader.next()) {
        case xml::Event::StartTag:
          open(reader.name(), reader.tag());
          break;
        case xml::Event::EmptyTag:
          break;  // a self-closing channel or programme holds nothing
        case xml::Event::EndTag:
          close(reader.name());
          break;
        case xml::Event::Text:
          if (collecting_ != Field::None) text_.append(reader.text());
          break;
        case xml::Event::End:
          if (counts_.channels == 0 && counts_.programmes == 0) {
            return fail(CoreError::not_playlist(std::string(kGuideHasNoChannels)));
          }
          return std::move(counts_);
        case xml::Event::Error:
          if (reader.source_error()) return fail(*reader.source_error());
          // Reading on past it would keep less than the guide holds.
          if (reader.over_tag_cap()) {
            const std::string& where = reader.error();
            return fail(with_detail(kGuideTagTooLong, where.substr(where.find(" at ") + 1)));
          }
          if (counts_.channels == 0 && counts_.programmes == 0) {
            return fail(CoreError::not_playlist("not an XMLTV guide (" + reader.error() + ")"));
          }
          // A guide that stops before its end is a download cut short, not a shorter guide.
          if (reader.ended_early()) {
            return fail(with_detail(kGuideCutShort, reader.error()));
          }
          counts_.cut = GuideCut{reader.error_offset(), reader.error_cause()};
          return std::move(counts_);
      }
    }
  }

 private:
  void open(std::string_view name, std::string_view tag) {
    if (name == "channel") {
      has_channel_ = xml::read_attribute(tag, "id", channel_id_);
      ++channel_generation_;
      if (has_channel_) display_names_.clear();
      return;
    }
    if (name == "programme") {
      open_programme(tag);
      return;
    }
    const Field field = field_of(name);
    if (field == Field::None) return;
    if (field == Field::DisplayName ? !has_channel_ : !has_programme_) return;
    collecting_ = field;
    collect_generation_ = field == Field::DisplayName ? channel_generation_ : programme_generation_;
    text_.start(cap_of(field));
  }

  void open_programme(std::string_view tag) {
    ++programme_generation_;
    has_programme_ = false;
    if (!xml::read_attribute(tag, "start", attr_start_) || !xml::read_attribute(tag, "stop", attr_stop_) ||
        !xml::read_attribute(tag, "channel", programme_channel_)) {
      return;
    }
    const auto start = parse_xmltv_time(attr_start_);
    const auto stop = parse_xmltv_time(attr_stop_);
    if (!start || !stop) return;
    const int64_t begins = *start, ends = *stop;
    if (begins >= ends) return;
    if (!possible_time(begins) || !possible_time(ends) || ends - begins > kMaxProgrammeMs) {
      ++counts_.impossible_times;
      return;
    }
    if (ends <= window_start_) {
      ++counts_.before_window;
      return;
    }
    if (begins >= window_end_) {
      ++counts_.after_window;
      return;
    }
    has_programme_ = true;
    programme_.start = begins;
    programme_.stop = ends;
    programme_.title.clear();
    programme_.sub_title.reset();
    programme_.description.reset();
    programme_.category.reset();
    programme_cuts_ = 0;
  }

  void close(std::string_view name) {
    if (name == "channel") {
      if (!has_channel_) return;
      has_channel_ = false;
      ++channel_generation_;
      const std::string id = to_lower(channel_id_);
      if (id.size() > kMaxGuideIdBytes) {
        ++counts_.cuts.dropped;
        return;
      }
      record(sink_.channel(id, display_names_));
      ++counts_.channels;
      return;
    }
    if (name == "programme") {
      if (!has_programme_) return;
      has_programme_ = false;
      ++programme_generation_;
      if (programme_.title.empty()) return;
      programme_.epg_id = lower_channel(programme_channel_);
      if (programme_.epg_id.size() > kMaxGuideIdBytes) {
        ++counts_.cuts.dropped;
        return;
      }
      counts_.cuts.cut += programme_cuts_;
      record(sink_.programme(programme_));
      ++counts_.programmes;
      return;
    }
    if (field_of(name) == Field::None || collecting_ == Field::None) return;
    const Field field = collecting_;
    collecting_ = Field::None;
    bool cut = false;
    std::string_view value = text_.value(cut);
    // No guide text holds a NUL byte: what follows one is no part of it.
    if (const size_t zero = value.find('\0'); zero != std::string_view::npos) {
      value = value.substr(0, zero);
      ++counts_.cuts.zero_byte;
    }
    if (field == Field::DisplayName) {
      if (has_channel_ && collect_generation_ == channel_generation_ && !value.empty()) {
        if (display_names_.size() >= kMaxDisplayNames) {
          ++counts_.cuts.too_many;
          return;
        }
        display_names_.emplace_back(value);
        counts_.cuts.cut += cut ? 1 : 0;
      }
      return;
    }
    if (!has_programme_ || collect_generation_ != programme_generation_) return;
    bool taken = false;
    switch (field) {
      case Field::Title:
        taken = programme_.title.empty() && !value.empty();
        if (taken) programme_.title.assign(value);
        break;
      case Field::SubTitle:
        taken = set_once(programme_.sub_title, value);
        break;
      case Field::Description:
        taken = set_once(programme_.description, value);
        break;
      case Field::Category:
        taken = set_once(programme_.category, value);
        break;
      default:
        break;
    }
    // Counted when the programme is handed on: one that is dropped stores nothing cut.
    if (taken && cut) ++programme_cuts_;
  }

  static bool set_once(std::optional<std::string>& slot, std::string_view value) {
    if (slot || value.empty()) return false;
    slot.emplace(value);
    return true;
  }

  // Programmes of one channel usually come together: keep the last lower-casing.
  const std::string& lower_channel(const std::string& raw) {
    if (raw != last_raw_channel_) {
      last_raw_channel_ = raw;
      last_lower_channel_ = to_lower(raw);
    }
    return last_lower_channel_;
  }

  void record(Status status) {
    if (!status && !counts_.sink_error) counts_.sink_error = status.error();
  }

  const int64_t window_start_;
  const int64_t window_end_;
  GuideSink& sink_;
  XmltvRead counts_;

  bool has_channel_ = false;
  std::string channel_id_;
  std::vector<std::string> display_names_;
  uint64_t channel_generation_ = 0;

  bool has_programme_ = false;
  Programme programme_;
  std::string programme_channel_;  // as read; lower-cased when the programme is finished
  std::string attr_start_, attr_stop_;
  uint64_t programme_generation_ = 0;
  uint32_t programme_cuts_ = 0;  // texts of the current programme cut at their caps

  Field collecting_ = Field::None;
  uint64_t collect_generation_ = 0;
  CappedText text_;

  std::string last_raw_channel_;
  std::string last_lower_channel_;
};

}  // namespace

Result<XmltvRead> read_xmltv(ByteReader& source, int64_t window_start, int64_t window_end, GuideSink& sink) {
  XmltvReader reader(window_start, window_end, sink);
  return reader.run(source);
}

int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
  const int64_t y = month < 3 ? year - 1 : year;
  const int64_t m = floor_mod(month + 9, 12);
  return 365 * y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) + floor_div(153 * m + 2, 5) + day - 719469;
}

std::optional<int64_t> parse_xmltv_time(std::string_view text) {
  text = xml::trim_text(text);
  std::string_view date = text;
  std::string_view zone;
  bool has_zone = false;
  if (const size_t space = text.find(' '); space != std::string_view::npos) {
    date = text.substr(0, space);
    zone = xml::trim_text(text.substr(space + 1));
    has_zone = true;
  }
  if (date.size() < 12) return std::nullopt;
  for (size_t i = 0; i < 12; ++i) {
    if (!is_digit(date[i])) return std::nullopt;
  }
  int64_t seconds = 0;
  if (date.size() >= 14) {
    auto s = read_pair(date.substr(12, 2));
    if (!s) return std::nullopt;
    seconds = *s;
  }
  int64_t t = days_from_civil(digits(date.substr(0, 4)), digits(date.substr(4, 2)), digits(date.substr(6, 2))) * 86400 +
              digits(date.substr(8, 2)) * 3600 + digits(date.substr(10, 2)) * 60 + seconds;
  if (has_zone && zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
    auto hours = read_pair(zone.substr(1, 2));
    auto minutes = read_pair(zone.substr(3, 2));
    if (!hours || !minutes) return std::nullopt;
    const int64_t offset = *hours * 3600 + *minutes * 60;
    // No place on earth is further than 14 hours from UTC: such a zone is a mistake, not a place.
    if (offset > kMaxZoneSeconds || offset < -kMaxZoneSeconds) return std::nullopt;
    t += zone[0] == '+' ? -offset : offset;
  }
  return t * 1000;
}

}  // namespace kr

#pragma once

// A small streaming pull reader for guide documents. It never processes a DTD (no entity
// expansion), holds one event at a time in a reused buffer, and follows the leniency rules
// guides need: unknown entities give nothing, odd attributes are the attribute parser's concern.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/reader.h"
#include "base/text.h"

namespace kr::xml {

enum class Event {
  StartTag,  // <name ...>
  EndTag,    // </name>
  EmptyTag,  // <name .../>: one event, never an opening and a closing
  Text,      // character data or CDATA content; one element's text may come in several pieces
  End,       // the document ended well-formed (possibly without any element)
  Error,     // malformed XML, bytes that are not UTF-8, or a failed read of the source
};

class PullReader {
 public:
  static constexpr size_t kBufferSize = 256 * 1024;
  // A tag (with its attributes) must fit in memory whole; longer ones are malformed.
  static constexpr size_t kMaxTagBytes = 1024 * 1024;

  explicit PullReader(ByteReader& source, size_t buffer_size = kBufferSize);

  // The next event. After End or Error every call repeats it.
  Event next();

  // The views below stay valid until the next call of next().
  // StartTag, EmptyTag, EndTag: the element's name.
  std::string_view name() const { return name_; }
  // StartTag, EmptyTag: everything between '<' and '>' (for xml_attribute).
  std::string_view tag() const { return tag_; }
  // Text: references resolved, line ends normalised to LF; CDATA content as written.
  std::string_view text() const { return text_; }
  bool is_cdata() const { return cdata_; }

  // Error: a one-line description ("... at byte N").
  const std::string& error() const { return error_; }
  // Error: the same without its place ("a byte that is not UTF-8"), and the byte of the document where it stands.
  const std::string& error_cause() const { return cause_; }
  uint64_t error_offset() const { return error_at_; }
  // Error because the document stopped before its end: the stream ended inside an element or
  // another construct (a transfer cut short).
  bool ended_early() const { return ended_early_; }
  // Error caused by the source failing (not by the document): the source's own error.
  const std::optional<CoreError>& source_error() const { return source_error_; }
  // Error because a tag is longer than kMaxTagBytes: the document may be sound, but it cannot be read whole.
  bool over_tag_cap() const { return over_tag_cap_; }

  // Bytes of the document consumed so far.
  uint64_t offset() const { return consumed_ + pos_; }

 private:
  bool more();  // makes more validated bytes available; false when none can come
  Event fail_here(std::string what);
  Event fail_at_end();
  // The document stopped inside a construct: the source's failure, bad UTF-8, or `what`; with
  // `at_end`, because the input ended there.
  Event cut_off(std::string what, bool at_end = true);
  Event text_event();
  size_t text_piece_end();
  std::optional<Event> end_carried_reference(std::string_view seg, size_t seg_end, bool more_text, size_t& i);
  Event decoded_text(std::string_view seg, size_t seg_end, size_t i, bool more_text);
  Event markup_event();
  Event cdata_event();
  Event start_tag();
  Event end_tag();
  Event finish_end_tag(size_t gt);
  bool skip_until(std::string_view delimiter);
  bool skip_doctype();
  bool resolve_reference(size_t& i, size_t end, std::string& out);
  bool carry_reference(std::string_view chars);
  void validate();
  // Index of the byte that ends a tag beginning at pos_ ('>' outside quotes), or npos.
  size_t find_tag_end(bool& bad);

  ByteReader& source_;
  std::vector<char> buf_;
  size_t pos_ = 0;        // next unread byte
  size_t valid_end_ = 0;  // bytes before this are checked UTF-8
  size_t end_ = 0;        // bytes read into the buffer
  uint64_t consumed_ = 0;
  bool eof_ = false;
  bool bad_utf8_ = false;  // the byte at valid_end_ is not UTF-8
  bool started_ = false;
  bool in_cdata_ = false;
  bool root_closed_ = false;
  bool ended_early_ = false;
  bool in_reference_ = false;  // a text piece ended inside a long reference
  bool over_tag_cap_ = false;
  std::string ref_carry_;  // that reference so far, kept small (see carry_reference)
  std::optional<Event> final_;
  std::optional<CoreError> source_error_;

  std::string stack_;  // open element names, each followed by '\0'
  std::vector<size_t> stack_starts_;

  std::string_view name_;
  std::string_view tag_;
  std::string_view text_;
  bool cdata_ = false;
  std::string decoded_;
  std::string error_;
  std::string cause_;
  uint64_t error_at_ = 0;
};

// The value of an attribute of a start tag (as PullReader::tag gives it), normalised by the
// rules for attribute values and trimmed; none when it is absent. The first attribute of that
// exact name decides: when its value has no quotes or holds an undefined entity, it is absent.
std::optional<std::string> xml_attribute(std::string_view tag, std::string_view name);
// The same into a reused buffer: false when absent.
bool read_attribute(std::string_view tag, std::string_view name, std::string& out);

// Trims Unicode white space at both ends, without a lookup when both ends are ASCII.
inline std::string_view trim_text(std::string_view s) {
  if (s.empty()) return s;
  const auto a = static_cast<unsigned char>(s.front());
  const auto b = static_cast<unsigned char>(s.back());
  if (a > 0x20 && a < 0x80 && b > 0x20 && b < 0x80) return s;
  return trim(s);
}

}  // namespace kr::xml

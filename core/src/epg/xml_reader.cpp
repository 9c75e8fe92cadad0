/*
 * Turns a stream of XML bytes into events for start, empty and end tags and text, without holding
 * the document in memory. more() reads into a buffer that validate() checks as UTF-8, and next()
 * parses the bytes between pos_ and valid_end_, passing markup and text to separate methods. Long
 * text and CDATA come out in several pieces, so an unfinished reference or section is remembered
 * between calls. Names, tags and text are views into reused buffers and last until the following
 * next(). An error or the end is final, and a failed read is reported ahead of the broken XML it
 * causes. The attribute functions at the end work on a tag's text alone.
 */
#include "epg/xml_reader.h"

#include <cstring>

#include "base/text.h"

namespace kr::xml {
namespace {

// An entity name longer than this is unknown (it gives nothing); a number may be longer, its
// leading zeros being legal.
constexpr size_t kMaxReference = 32;
// Significant digits past which a character number is surely beyond U+10FFFF.
constexpr size_t kOutOfRangeDigits = 8;
// Longest element name quoted in an error text.
constexpr size_t kShownNameChars = 40;

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Works on single bytes: from 0x80 up each one passes, so a multi-byte character counts as part of
// a name without being decoded.
bool is_name_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool is_name_char(unsigned char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Can stand between '&' and ';': a name, or '#' and digits.
bool is_reference_char(unsigned char c) { return is_name_char(c) || c == '#'; }

// A name as an error text quotes it: a hostile document's names can be megabytes long.
std::string shown_name(std::string_view name) {
  // Counts code points, not bytes, so the cut never falls inside a character; a name of up to 40
  // is quoted whole, a longer one gets an ellipsis.
  size_t i = 0, n = 0;
  while (i < name.size() && n < kShownNameChars) {
    next_code_point(name, i);
    ++n;
  }
  if (i == name.size()) return std::string(name);
  return std::string(name.substr(0, i)) + "\xE2\x80\xA6";
}

// Open: the text ended inside what may still become a reference.
enum class Ref { Ok, Unknown, Malformed, Open };

// Decodes the reference starting at s[i] == '&', appending its character (if any) to out and
// moving i past the ';'. Unknown entity names and characters XML forbids (0, surrogates,
// beyond U+10FFFF) append nothing.
Ref decode_reference(std::string_view s, size_t& i, std::string& out) {
  // Stops at the first byte that cannot belong to a reference. Reaching the end of s instead means
  // Open: the rest may still come. On Open and Malformed i stays at the '&', which callers use for
  // the error's position.
  size_t semi = i + 1;
  while (semi < s.size() && is_reference_char(static_cast<unsigned char>(s[semi]))) ++semi;
  if (semi >= s.size()) return Ref::Open;
  if (s[semi] != ';') return Ref::Malformed;
  const std::string_view body = s.substr(i + 1, semi - i - 1);
  if (body.empty()) return Ref::Malformed;
  // Only names are cut off by length; a number of any length goes on to the digit loop.
  if (body.size() > kMaxReference && body[0] != '#') {
    i = semi + 1;
    return Ref::Unknown;
  }
  Ref result = Ref::Ok;
  if (body[0] == '#') {
    // Only a small x marks a hexadecimal number: in "&#X41;" the X is taken as a digit and makes
    // the reference malformed.
    const bool hex = body.size() > 1 && body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return Ref::Malformed;
    uint32_t v = 0;
    for (char ch : digits) {
      uint32_t d;
      if (ch >= '0' && ch <= '9')
        d = static_cast<uint32_t>(ch - '0');
      else if (hex && ch >= 'a' && ch <= 'f')
        d = static_cast<uint32_t>(ch - 'a' + 10);
      else if (hex && ch >= 'A' && ch <= 'F')
        d = static_cast<uint32_t>(ch - 'A' + 10);
      else
        return Ref::Malformed;
      v = v * (hex ? 16 : 10) + d;
      // Pinning v just past the range also keeps the next step within 32 bits: 0x110000 * 16 + 15
      // is 0x110000F, which is pinned again. Without it a long number could wrap round to a valid
      // character.
      if (v > 0x10FFFF) v = 0x110000;  // saturate: stays out of range
    }
    // A forbidden number still gives Ok, only without a character, so it does not make an
    // attribute unreadable as an unknown name does.
    if (v != 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) append_utf8(out, static_cast<char32_t>(v));
  } else {
    if (!is_name_start(static_cast<unsigned char>(body[0]))) return Ref::Malformed;
    for (char ch : body) {
      if (!is_name_char(static_cast<unsigned char>(ch))) return Ref::Malformed;
    }
    if (body == "lt")
      out.push_back('<');
    else if (body == "gt")
      out.push_back('>');
    else if (body == "amp")
      out.push_back('&');
    else if (body == "quot")
      out.push_back('"');
    else if (body == "apos")
      out.push_back('\'');
    else
      result = Ref::Unknown;
  }
  i = semi + 1;
  return result;
}

const char* find_bytes(const char* begin, const char* end, std::string_view what) {
  if (static_cast<size_t>(end - begin) < what.size()) return nullptr;
  return static_cast<const char*>(memmem(begin, static_cast<size_t>(end - begin), what.data(), what.size()));
}

}  // namespace

// The least size of 16 holds the nine bytes markup_event looks at, and gives more() something to
// double: a size of 0 would stay 0.
PullReader::PullReader(ByteReader& source, size_t buffer_size)
    : source_(source), buf_(std::max<size_t>(buffer_size, 16)) {
  decoded_.reserve(4096);
}

// Moves valid_end_ over the whole, well-formed characters up to end_. It stops before a bad byte,
// so the text ahead of that byte is still parsed and the error comes in its place.
void PullReader::validate() {
  const auto* base = reinterpret_cast<const unsigned char*>(buf_.data());
  const unsigned char* p = base + valid_end_;
  const unsigned char* e = base + end_;
  while (p < e) {
    // Takes eight ASCII bytes at a time: a byte of a multi-byte character has its top bit set,
    // which the mask finds. memcpy allows p to be unaligned.
    while (e - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (w & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p >= e) break;
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t n = 0;
    // lo and hi bound the second byte alone. The narrowed ranges below refuse overlong forms (E0,
    // F0), surrogates (ED) and what lies past U+10FFFF (F4). C0, C1 and F5 upwards match no branch
    // and are bad as they stand.
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c == 0xE0) {
      n = 3;
      lo = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
      n = 3;
    } else if (c == 0xED) {
      n = 3;
      hi = 0x9F;
    } else if (c == 0xF0) {
      n = 4;
      lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
      n = 4;
    } else if (c == 0xF4) {
      n = 4;
      hi = 0x8F;
    } else {
      bad_utf8_ = true;
      break;
    }
    const size_t avail = static_cast<size_t>(e - p);
    size_t k = 1;
    bool ok = true;
    for (; k < n && k < avail; ++k) {
      const unsigned b = p[k];
      if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) {
        ok = false;
        break;
      }
    }
    if (!ok) {
      bad_utf8_ = true;
      break;
    }
    // The character's last bytes are not read yet: p stays on its first byte, and the next call
    // checks it again from there.
    if (k < n) {
      if (eof_) bad_utf8_ = true;  // cut off at the end of the document
      break;
    }
    p += n;
  }
  valid_end_ = static_cast<size_t>(p - base);
}

// Makes more checked bytes available; false means that none will come, for the end, a failed read
// or a bad byte. It moves the unread bytes to the front and may reallocate the buffer, so pointers
// and indexes into it are void afterwards; only distances from pos_ survive.
bool PullReader::more() {
  if (bad_utf8_) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    // Counts the bytes dropped from the front, so that consumed_ + pos_ remains the place in the
    // document.
    consumed_ += pos_;
    valid_end_ -= pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  while (!eof_) {
    // Full even after the move means that one unfinished token fills the buffer, so it must grow:
    // 16 unread bytes in a buffer of 16 make it 32.
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
    auto got = source_.read(std::span<char>(buf_.data() + end_, buf_.size() - end_));
    if (!got) {
      // A failed read is kept and treated as the end of input, so what arrived before it is still
      // parsed; fail_at_end reports it.
      source_error_ = got.error();
      eof_ = true;
    } else if (*got == 0) {
      eof_ = true;
    } else {
      end_ += *got;
    }
    const size_t before = valid_end_;
    validate();
    // A read may bring only part of a character, which leaves valid_end_ where it was; the loop
    // then reads again, so that true always means progress.
    if (valid_end_ > before) return true;
    if (bad_utf8_) return false;
  }
  return false;
}

// Reports the position at pos_, so callers first move pos_ to the offending byte where it lies
// further on. Setting final_ makes each later next() return Error again.
Event PullReader::fail_here(std::string what) {
  error_at_ = offset();
  cause_ = std::move(what);
  error_ = cause_ + " at byte " + std::to_string(error_at_);
  final_ = Event::Error;
  return Event::Error;
}

// Decides what running out of input means. The order matters: a failed read also leaves elements
// open and perhaps half a character, and must not pass for malformed XML. With no element open the
// result is End, also for an input without a root.
Event PullReader::fail_at_end() {
  if (source_error_) {
    error_at_ = offset();
    cause_ = error_ = source_error_->detail();
    final_ = Event::Error;
    return Event::Error;
  }
  if (bad_utf8_) {
    // The error then names the bad byte itself, not the start of the token around it.
    pos_ = valid_end_;
    return fail_here("a byte that is not UTF-8");
  }
  if (!stack_starts_.empty()) {
    ended_early_ = true;
    // Each open name is stored with a '\0' behind it, which the -1 leaves out.
    const std::string open = stack_.substr(stack_starts_.back(), stack_.size() - stack_starts_.back() - 1);
    return fail_here("the document ends inside <" + shown_name(open) + ">");
  }
  final_ = Event::End;
  return Event::End;
}

// For input that stops inside a token: a failed read or a bad byte is the real cause and goes
// before `what`.
Event PullReader::cut_off(std::string what, bool at_end) {
  if (source_error_ || bad_utf8_) return fail_at_end();
  ended_early_ = at_end;
  return fail_here(std::move(what));
}

Event PullReader::next() {
  if (final_) return *final_;
  name_ = {};
  tag_ = {};
  text_ = {};
  cdata_ = false;
  if (!started_) {
    started_ = true;
    // Waits for three bytes before looking for a byte order mark, as the source may deliver fewer
    // at a time; a shorter document ends the loop through more().
    while (valid_end_ - pos_ < 3 && more()) {
    }
    if (valid_end_ - pos_ >= 3 && std::memcmp(buf_.data() + pos_, "\xEF\xBB\xBF", 3) == 0) pos_ += 3;
  }
  for (;;) {
    if (in_cdata_) {
      const Event e = cdata_event();
      if (e == Event::End) continue;  // the section closed without content
      return e;
    }
    if (pos_ == valid_end_ && !more()) return fail_at_end();
    // The last piece ended inside a reference and markup follows, so its ';' can no longer come.
    if (in_reference_ && buf_[pos_] == '<') return fail_here("an ampersand that does not begin a reference");
    Event e = buf_[pos_] == '<' ? markup_event() : text_event();
    if (e != Event::End || final_) return e;  // a bare End here means: nothing to report, go on
  }
}

// The text event's parts below are inlined into it, as when they were one function: a call each
// would cost the guide import time.

// Where the text piece at pos_ ends: at the next '<', else (a long text) where the buffer's half is
// full, else at the end of the input.
[[gnu::always_inline]] inline size_t PullReader::text_piece_end() {
  for (;;) {
    const char* base = buf_.data();
    const void* lt = std::memchr(base + pos_, '<', valid_end_ - pos_);
    if (lt) return static_cast<size_t>(static_cast<const char*>(lt) - base);
    if (valid_end_ - pos_ >= buf_.size() / 2) {
      // A long text: hand it on in pieces, never splitting a reference or a CR LF pair.
      size_t seg_end = valid_end_;
      // 33 bytes: an '&' and the longest known-length name of 32. An '&' further back belongs to a
      // longer reference, which is not held back but carried into the next piece.
      const size_t look = std::min(seg_end - pos_, kMaxReference + 1);
      for (size_t k = seg_end - look; k < seg_end; ++k) {
        if (base[k] == '&' && !std::memchr(base + k, ';', seg_end - k)) {
          seg_end = k;
          break;
        }
      }
      // A CR at the end stays for the next piece, since an LF after it would make the pair one
      // line end.
      if (seg_end > pos_ && base[seg_end - 1] == '\r') --seg_end;
      // Nothing is left to hand on when the held-back part starts at pos_; more input is read
      // instead.
      if (seg_end > pos_) return seg_end;
    }
    if (!more()) return valid_end_;
  }
}

// The rest of a reference that began in an earlier piece, read up to its ';' (i then just past it).
// An event when the piece ends there: End when the reference goes on in the next one, else the failure.
[[gnu::always_inline]] inline std::optional<Event> PullReader::end_carried_reference(std::string_view seg,
                                                                                     size_t seg_end, bool more_text,
                                                                                     size_t& i) {
  while (i < seg.size() && is_reference_char(static_cast<unsigned char>(seg[i]))) ++i;
  // Only the characters before the first one foreign to a reference are carried; that one must be
  // the ';' checked below.
  if (!carry_reference(seg.substr(0, i))) return fail_here("an ampersand that does not begin a reference");
  if (i == seg.size() && more_text) {
    pos_ = seg_end;
    return Event::End;
  }
  if (i == seg.size() || seg[i] != ';') {
    pos_ += i;
    return fail_here("an ampersand that does not begin a reference");
  }
  in_reference_ = false;
  // Stepping past the ';' makes i at least 1, even when the piece begins with it; decoded_text
  // takes i > 0 as the sign of a carried reference.
  ++i;
  return std::nullopt;
}

// The piece from i with its references resolved and its line ends made LF; a carried reference (i > 0)
// comes first.
[[gnu::always_inline]] inline Event PullReader::decoded_text(std::string_view seg, size_t seg_end, size_t i,
                                                             bool more_text) {
  decoded_.clear();
  if (i > 0) {
    // The ';' was not carried, and decode_reference needs it to see a complete reference.
    ref_carry_.push_back(';');
    size_t k = 0;
    if (decode_reference(ref_carry_, k, decoded_) == Ref::Malformed)
      return fail_here("an ampersand that does not begin a reference");
  }
  while (i < seg.size()) {
    const char c = seg[i];
    if (c == '&') {
      const size_t amp = i;
      const Ref ref = decode_reference(seg, i, decoded_);
      if (ref == Ref::Open && more_text) {
        in_reference_ = true;
        // The whole rest of the piece belongs to the reference, since Open means no other
        // character was met. It goes into the carry, and the text before the '&' is handed on now.
        ref_carry_.assign("&");
        if (!carry_reference(seg.substr(amp + 1))) {
          pos_ += amp;
          return fail_here("an ampersand that does not begin a reference");
        }
        break;
      }
      if (ref == Ref::Open) {
        pos_ += i;
        // Goes through cut_off because a read may have failed in the middle of the reference, and
        // that is then the error to report.
        return cut_off("an ampersand that does not begin a reference", false);
      }
      if (ref == Ref::Malformed) {
        pos_ += i;
        return fail_here("an ampersand that does not begin a reference");
      }
    } else if (c == '\r') {
      decoded_.push_back('\n');
      ++i;
      if (i < seg.size() && seg[i] == '\n') ++i;
    } else {
      decoded_.push_back(c);
      ++i;
    }
  }
  text_ = decoded_;
  pos_ = seg_end;
  return Event::Text;
}

Event PullReader::text_event() {
  const size_t seg_end = text_piece_end();
  const std::string_view seg(buf_.data() + pos_, seg_end - pos_);
  // Outside the root only white space may stand, and it gives no event.
  if (stack_starts_.empty()) {
    for (char c : seg) {
      if (!is_xml_space(c)) return fail_here("text outside the root element");
    }
    pos_ = seg_end;
    return Event::End;
  }
  // The text goes on after this piece: a reference cut at its end continues in the next one.
  const bool more_text = seg_end == valid_end_ && !(eof_ && seg_end == end_);
  size_t i = 0;
  if (in_reference_) {
    if (auto stop = end_carried_reference(seg, seg_end, more_text, i)) return *stop;
  }
  // Text without references or CRs is handed out as a view of the buffer, uncopied. A carried
  // reference (i > 0) rules this out, as its character must come first.
  if (i == 0 && !std::memchr(seg.data(), '&', seg.size()) && !std::memchr(seg.data(), '\r', seg.size())) {
    text_ = seg;
    pos_ = seg_end;
    return Event::Text;
  }
  return decoded_text(seg, seg_end, i, more_text);
}

// Takes the characters of a reference that runs on into the next text piece. Leading zeros
// of a number are dropped and digits past the range are not kept, and an over-long name is
// unknown whatever follows, so the carry stays small however long the reference is; false
// when a character cannot belong to a reference.
bool PullReader::carry_reference(std::string_view chars) {
  for (const char c : chars) {
    const auto u = static_cast<unsigned char>(c);
    // The carry holds just the '&': the first character is taken as it is, and decode_reference
    // judges it once the reference is complete.
    if (ref_carry_.size() == 1) {
      ref_carry_.push_back(c);
      continue;
    }
    if (ref_carry_[1] != '#') {
      if (!is_name_char(u)) return false;
      // Keeps up to 33 characters of a name, one more than kMaxReference, so that decode_reference
      // still sees it as too long and gives nothing.
      if (ref_carry_.size() <= kMaxReference + 1) ref_carry_.push_back(c);
      continue;
    }
    if (ref_carry_.size() == 2 && c == 'x') {
      ref_carry_.push_back(c);
      continue;
    }
    const bool hex = ref_carry_.size() >= 3 && ref_carry_[2] == 'x';
    const bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!digit) return false;
    const size_t digits_at = hex ? 3 : 2;
    // A sole leading zero is overwritten by the next digit: "&#x0041" is carried as "&#x0", again
    // "&#x0", "&#x4" and then "&#x41".
    if (ref_carry_.size() == digits_at + 1 && ref_carry_.back() == '0')
      ref_carry_.back() = c;
    else if (ref_carry_.size() < digits_at + kOutOfRangeDigits)
      ref_carry_.push_back(c);
  }
  return true;
}

// Gives the section's content as it stands, with no reference resolved. in_cdata_ stays set
// between pieces, so next() comes back here until "]]>" is found.
Event PullReader::cdata_event() {
  for (;;) {
    const char* base = buf_.data();
    const char* found = find_bytes(base + pos_, base + valid_end_, "]]>");
    if (found) {
      const size_t at = static_cast<size_t>(found - base);
      in_cdata_ = false;
      if (at == pos_) {
        pos_ += 3;
        return Event::End;
      }
      text_ = std::string_view(base + pos_, at - pos_);
      cdata_ = true;
      pos_ = at + 3;
      return Event::Text;
    }
    const size_t avail = valid_end_ - pos_;
    if (avail > 2 && avail >= buf_.size() / 2) {
      // The last two bytes are held back, as they may be the "]]" of a delimiter whose '>' is not
      // read yet.
      text_ = std::string_view(base + pos_, avail - 2);
      cdata_ = true;
      pos_ = valid_end_ - 2;
      return Event::Text;
    }
    if (!more()) return cut_off("the document ends inside a CDATA section");
  }
}

bool PullReader::skip_until(std::string_view delimiter) {
  for (;;) {
    const char* base = buf_.data();
    const char* found = find_bytes(base + pos_, base + valid_end_, delimiter);
    if (found) {
      pos_ = static_cast<size_t>(found - base) + delimiter.size();
      return true;
    }
    // Drops what was searched but for the bytes that may begin the delimiter, two for "-->", so a
    // long comment does not grow the buffer. The test keeps pos_ from moving backwards when less
    // than that is left.
    if (valid_end_ - pos_ >= delimiter.size()) pos_ = valid_end_ - (delimiter.size() - 1);
    if (!more()) return false;
  }
}

bool PullReader::skip_doctype() {
  // The document type is skipped unread: no declaration in it is ever used.
  char quote = 0;
  // A '>' ends the document type only outside quotes and brackets: in <!DOCTYPE tv [<!ELEMENT tv
  // ANY>]> it is the last one.
  int depth = 0;
  for (;;) {
    while (pos_ < valid_end_) {
      const char c = buf_[pos_++];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        if (depth > 0) --depth;
      } else if (c == '>' && depth == 0) {
        return true;
      }
    }
    if (!more()) return false;
  }
}

// Tells the kinds of markup apart by their first bytes. End means that there is nothing to report
// and next() goes on; for CDATA it only sets in_cdata_.
Event PullReader::markup_event() {
  // Nine bytes is the length of both "<![CDATA[" and "<!DOCTYPE", the longest openings compared
  // below; near the end of the document fewer will do.
  while (valid_end_ - pos_ < 9 && more()) {
  }
  const std::string_view head(buf_.data() + pos_, std::min<size_t>(valid_end_ - pos_, 9));
  if (head.size() < 2) return cut_off("the document ends inside a tag");
  if (head.starts_with("</")) return end_tag();
  if (head.starts_with("<?")) {
    pos_ += 2;
    if (!skip_until("?>")) return cut_off("the document ends inside a processing instruction");
    return Event::End;
  }
  if (head.starts_with("<!--")) {
    // Past the opening first, so that its own dashes cannot serve as the end: "<!-->" does not
    // close itself.
    pos_ += 4;
    if (!skip_until("-->")) return cut_off("the document ends inside a comment");
    return Event::End;
  }
  if (head.starts_with("<![CDATA[")) {
    if (stack_starts_.empty()) return fail_here("a CDATA section outside the root element");
    pos_ += 9;
    in_cdata_ = true;
    return Event::End;
  }
  if (head.starts_with("<!DOCTYPE")) {
    pos_ += 9;
    if (!skip_doctype()) return cut_off("the document ends inside the document type");
    return Event::End;
  }
  if (head.starts_with("<!")) return fail_here("markup that is neither a comment, CDATA nor a document type");
  return start_tag();
}

// Gives the index of the '>' that ends the tag, passing over those in quoted values. npos with bad
// set means a malformed or overlong tag; npos alone means that the input ran out.
size_t PullReader::find_tag_end(bool& bad) {
  size_t off = 1;
  char quote = 0;
  for (;;) {
    const char* base = buf_.data();
    size_t i = pos_ + off;
    while (i < valid_end_) {
      const char c = base[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        if (i - pos_ > kMaxTagBytes) {
          bad = over_tag_cap_ = true;
          return std::string::npos;
        }
        return i;
      } else if (c == '<') {
        bad = true;
        return std::string::npos;
      }
      ++i;
    }
    // Kept as a distance from pos_, since more() moves the bytes. The scan resumes there with its
    // quote state, so no byte is looked at twice.
    off = i - pos_;
    // Checked before reading on, so that a tag that never closes cannot grow the buffer without
    // end.
    if (off > kMaxTagBytes) {
      bad = true;
      over_tag_cap_ = true;
      return std::string::npos;
    }
    if (!more()) return std::string::npos;
  }
}

Event PullReader::start_tag() {
  if (!is_name_start(static_cast<unsigned char>(buf_[pos_ + 1]))) return fail_here("a '<' that does not begin a tag");
  bool bad = false;
  const size_t gt = find_tag_end(bad);
  // Must come before the test of bad, which an overlong tag sets as well.
  if (over_tag_cap_) return fail_here("a tag longer than " + std::to_string(kMaxTagBytes / (1024 * 1024)) + " MiB");
  if (bad) return fail_here("a tag that is not closed");
  if (gt == std::string::npos) return cut_off("the document ends inside a tag");
  std::string_view content(buf_.data() + pos_ + 1, gt - pos_ - 1);
  const bool empty = content.ends_with('/');
  if (empty) content.remove_suffix(1);
  size_t n = 0;
  while (n < content.size() && !is_xml_space(content[n]) && content[n] != '/') ++n;
  if (stack_starts_.empty() && root_closed_) return fail_here("a second root element");
  name_ = content.substr(0, n);
  tag_ = content;
  pos_ = gt + 1;
  // An empty tag is not put on the stack, as no EndTag event follows it; as the root it completes
  // the document at once.
  if (empty) {
    if (stack_starts_.empty()) root_closed_ = true;
    return Event::EmptyTag;
  }
  // stack_ holds the open names in a row and stack_starts_ where each begins: tv and then channel
  // give "tv\0channel\0" with starts 0 and 3. The copy is needed because the buffer moves on.
  stack_starts_.push_back(stack_.size());
  stack_.append(name_);
  stack_.push_back('\0');
  return Event::StartTag;
}

// Takes the first '>', without regard to quotes, since a closing tag has no attributes.
Event PullReader::end_tag() {
  for (;;) {
    const void* found = std::memchr(buf_.data() + pos_, '>', valid_end_ - pos_);
    if (found) {
      const size_t gt = static_cast<size_t>(static_cast<const char*>(found) - buf_.data());
      if (gt - pos_ > kMaxTagBytes) break;
      return finish_end_tag(gt);
    }
    if (valid_end_ - pos_ > kMaxTagBytes) break;
    if (!more()) return cut_off("the document ends inside a tag");
  }
  over_tag_cap_ = true;
  return fail_here("a tag longer than " + std::to_string(kMaxTagBytes / (1024 * 1024)) + " MiB");
}

Event PullReader::finish_end_tag(size_t gt) {
  const std::string_view content(buf_.data() + pos_ + 2, gt - pos_ - 2);
  size_t n = 0;
  while (n < content.size() && !is_xml_space(content[n])) ++n;
  // White space may follow the name, as in "</tv >", but nothing else.
  for (size_t k = n; k < content.size(); ++k) {
    if (!is_xml_space(content[k])) return fail_here("a malformed closing tag");
  }
  const std::string_view name = content.substr(0, n);
  if (stack_starts_.empty()) return fail_here("the closing tag </" + shown_name(name) + "> has no opening tag");
  const size_t top = stack_starts_.back();
  const std::string_view open(stack_.data() + top, stack_.size() - top - 1);
  if (open != name) {
    return fail_here("the closing tag </" + shown_name(name) + "> does not match <" + shown_name(open) + ">");
  }
  stack_starts_.pop_back();
  stack_.resize(top);
  if (stack_starts_.empty()) root_closed_ = true;
  // Points into the buffer and not into stack_, whose copy of the name was just removed.
  name_ = name;
  pos_ = gt + 1;
  return Event::EndTag;
}

std::optional<std::string> xml_attribute(std::string_view tag, std::string_view name) {
  std::string value;
  if (!read_attribute(tag, name, value)) return std::nullopt;
  return value;
}

// Expects the tag's text as start_tag leaves it: the element name, then the attributes, without
// angle brackets. The first attribute of that name decides. False means that it is missing or its
// value unusable, and out may then hold part of a value.
bool read_attribute(std::string_view tag, std::string_view name, std::string& out) {
  const size_t n = tag.size();
  size_t i = 0;
  while (i < n && !is_xml_space(tag[i]) && tag[i] != '/') ++i;
  for (;;) {
    while (i < n && (is_xml_space(tag[i]) || tag[i] == '/')) ++i;
    if (i >= n) return false;
    const size_t name_start = i;
    while (i < n && !is_xml_space(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
    const bool wanted = tag.substr(name_start, i - name_start) == name;
    while (i < n && is_xml_space(tag[i])) ++i;
    if (i >= n || tag[i] != '=') {
      if (wanted) return false;  // a name without a value
      continue;
    }
    ++i;
    while (i < n && is_xml_space(tag[i])) ++i;
    if (i >= n) return false;
    const char quote = tag[i];
    if (quote != '"' && quote != '\'') {
      if (wanted) return false;  // unquoted values are skipped, not guessed at
      while (i < n && !is_xml_space(tag[i])) ++i;
      continue;
    }
    const size_t close = tag.find(quote, i + 1);
    if (close == std::string_view::npos) return false;
    // Skips the whole quoted value, so that text in it is not taken for an attribute: looking for
    // id in title="id=5" id="7" gives 7.
    if (!wanted) {
      i = close + 1;
      continue;
    }
    const std::string_view raw = tag.substr(i + 1, close - i - 1);
    std::string& value = out;
    value.clear();
    for (size_t k = 0; k < raw.size();) {
      const char c = raw[k];
      if (c == '&') {
        // Stricter than text: an unknown name such as &nbsp; fails the whole attribute, while in
        // text it just gives nothing.
        if (decode_reference(raw, k, value) != Ref::Ok) return false;
      } else if (c == '\r') {
        // Line ends and tabs written literally become spaces, CR LF a single one; a character
        // given by a reference such as &#10; is not changed here.
        value.push_back(' ');
        ++k;
        if (k < raw.size() && raw[k] == '\n') ++k;
      } else {
        value.push_back(c == '\t' || c == '\n' ? ' ' : c);
        ++k;
      }
    }
    const std::string_view t = trim_text(value);
    if (t.size() != value.size()) value = std::string(t);
    return true;
  }
}

}  // namespace kr::xml

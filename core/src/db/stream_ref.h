#pragma once

// A stored stream reference, read once into a typed value. Channels, films and episodes keep either a plain
// address or a provider's reference ("xtream:live:<id>", "stalker-vod:<cmd>", …): stored files and peers rely
// on those exact texts, so a reference is written back byte for byte and only its kind is read from it.

#include <cstddef>
#include <string>
#include <string_view>

namespace kr {

enum class StreamRefKind {
  Address,        // a plain address or path: played as it is
  XtreamLive,     // "xtream:live:<id>"
  XtreamFilm,     // "xtream:movie:<id>.<extension>"
  XtreamEpisode,  // "xtream:series:<id>.<extension>"
  XtreamOther,    // "xtream:" and a form this program does not make: kept as it is
  PortalChannel,  // "stalker-itv:<cmd>"
  PortalFilm,     // "stalker-vod:<cmd>[#<series>]"
  PortalArchive,  // "stalker-archive:<cmd>"
};

// How a reference becomes an address to play.
enum class StreamRoad {
  AsIs,     // the reference is the address
  Account,  // built with the account of its playlist (user name and password)
  Portal,   // asked of the playlist's portal, on a worker
};

class StreamRef {
 public:
  StreamRef() = default;
  // Any text is a reference: what has no provider's prefix is an address.
  static StreamRef read(std::string_view stored);
  // The reference whose text is the prefix of `kind` followed by `rest`.
  static StreamRef make(StreamRefKind kind, std::string_view rest);

  StreamRefKind kind() const { return kind_; }
  StreamRoad road() const;
  // The stored text, exactly as it was read or made.
  const std::string& text() const { return text_; }
  // The text after the prefix (the whole text of an address, and of an XtreamOther past "xtream:").
  std::string_view rest() const { return std::string_view(text_).substr(prefix_size_); }

  bool operator==(const StreamRef&) const = default;

 private:
  StreamRefKind kind_ = StreamRefKind::Address;
  std::string text_;
  size_t prefix_size_ = 0;
};

// The prefix a kind's stored text starts with; empty for an address.
std::string_view stream_ref_prefix(StreamRefKind kind);

}  // namespace kr

/*
 * Tells the kind of a stored reference from its prefix and builds references from a kind and a
 * remainder. Both use one prefix table: reading scans it in order, making looks up the prefix by
 * kind and reads the joined text. Address has no row there, so its lookup gives null, which
 * becomes an empty prefix and StreamRoad::AsIs.
 */
#include "db/stream_ref.h"

#include <array>

namespace kr {
namespace {

struct Form {
  StreamRefKind kind;
  std::string_view prefix;
  StreamRoad road;
};

// The one table of stored forms; the longer "xtream:" forms come before their catch-all.
constexpr std::array kForms{
    Form{StreamRefKind::XtreamLive, "xtream:live:", StreamRoad::Account},
    Form{StreamRefKind::XtreamFilm, "xtream:movie:", StreamRoad::Account},
    Form{StreamRefKind::XtreamEpisode, "xtream:series:", StreamRoad::Account},
    Form{StreamRefKind::XtreamOther, "xtream:", StreamRoad::Account},
    Form{StreamRefKind::PortalChannel, "stalker-itv:", StreamRoad::Portal},
    Form{StreamRefKind::PortalFilm, "stalker-vod:", StreamRoad::Portal},
    Form{StreamRefKind::PortalArchive, "stalker-archive:", StreamRoad::Portal},
};

const Form* form_of(StreamRefKind kind) {
  for (const Form& f : kForms)
    if (f.kind == kind) return &f;
  return nullptr;
}

}  // namespace

StreamRef StreamRef::read(std::string_view stored) {
  StreamRef ref;
  ref.text_ = std::string(stored);
  for (const Form& f : kForms) {
    if (stored.starts_with(f.prefix)) {
      ref.kind_ = f.kind;
      ref.prefix_size_ = f.prefix.size();
      // The first match must win: "xtream:live:42" is XtreamLive with rest "42", and going on
      // would let "xtream:" match as well and turn it into XtreamOther.
      break;
    }
  }
  return ref;
}

// The result's kind can differ from `kind`: XtreamOther with "live:42" joins to "xtream:live:42",
// which reads as XtreamLive.
StreamRef StreamRef::make(StreamRefKind kind, std::string_view rest) {
  // Read back, so that a made reference is what reading its text gives.
  return read(std::string(stream_ref_prefix(kind)) + std::string(rest));
}

StreamRoad StreamRef::road() const {
  const Form* f = form_of(kind_);
  return f ? f->road : StreamRoad::AsIs;
}

std::string_view stream_ref_prefix(StreamRefKind kind) {
  const Form* f = form_of(kind);
  return f ? f->prefix : std::string_view();
}

}  // namespace kr

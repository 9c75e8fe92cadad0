#pragma once
// An Xtream account's channel, film and series lists stored as they download: the three answers
// are read one after the other on the store's second thread, and their rows reach the store in
// chunks meanwhile (M3uStore::store_rows), so no answer is held whole and the writes overlap the
// download. The store's rules decide what is written at once and what waits for the end.

#include <functional>

#include "base/error.h"
#include "base/field_caps.h"
#include "m3u/store.h"
#include "xtream/client.h"

namespace kr {

// How each list's download ended. The film and series lists are read only after a channel list
// that loaded.
struct XtreamListsRead {
  Status channels;
  Status films;
  Status series;
  TextCuts cuts;  // of all three
};

// The lists' outcomes, or the store's error when it failed writing or `channels_in` failed
// (nothing more is read then). `channels_in` runs on this thread once the channel list is in and
// all its rows are taken, while the film list downloads. `progress` has the job's steps as the
// film and series lists begin. The rows carry no playlist id (the store writes its own).
Result<XtreamListsRead> store_xtream_lists(M3uStore& store, const xtream::XtreamClient& client,
                                           const std::function<Status()>& channels_in, const M3uProgress& progress);

}  // namespace kr

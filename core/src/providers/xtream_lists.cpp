/*
 * Downloads channels, films and series in turn and feeds them to the store through a single chunk
 * buffer. Each list is flushed before the next begins, so a chunk holds rows of one kind. List
 * failures are kept in the result, while store failures become the function's error.
 */
#include "providers/xtream_lists.h"

#include <utility>

#include "xtream/lists.h"
#include "xtream/live.h"

namespace kr {

#define KR_ELLIPSIS "\xE2\x80\xA6"

Result<XtreamListsRead> store_xtream_lists(M3uStore& store, const xtream::XtreamClient& client,
                                           const std::function<Status()>& channels_in, const M3uProgress& progress) {
  XtreamListsRead read;
  const Status stored = store.store_rows(
      [&](const M3uStore::RowSink& sink, const M3uStore::StepSink& steps, const M3uProgress& step) -> Status {
        M3uRows chunk;
        bool taking = true;
        // Once the sink refuses a chunk, `taking` stays false and later rows are dropped. The
        // chunk is reset because a moved-from one has no dependable content.
        const auto hand_over = [&] {
          if (taking && (!chunk.channels.empty() || !chunk.films.empty() || !chunk.series.empty()))
            taking = sink(std::move(chunk));
          chunk = {};
          return taking;
        };
        const auto add = [&](auto& rows, auto&& row) {
          rows.push_back(std::move(row));
          // False tells the reader to stop: the chunk was full and the store took no more.
          return rows.size() < kM3uChunkEntries || hand_over();
        };
        read.channels = xtream::xtream_live_stream_rows(
            client, 0, [&](Channel&& c) { return add(chunk.channels, std::move(c)); }, {}, &read.cuts);
        // The flush comes before channels_in is queued, so the last partial chunk of channels is
        // included.
        if (!hand_over() || !read.channels || !steps(channels_in)) return {};
        step("Loading films and series" KR_ELLIPSIS);
        step("Downloading the film list" KR_ELLIPSIS);
        read.films = xtream::xtream_vod_rows(
            client, 0, [&](VodTitle&& t) { return add(chunk.films, std::move(t)); }, {}, &read.cuts);
        if (!hand_over()) return {};
        step("Downloading the series list" KR_ELLIPSIS);
        read.series = xtream::xtream_series_rows(
            client, 0, [&](SeriesTitle&& t) { return add(chunk.series, std::move(t)); }, {}, &read.cuts);
        (void)hand_over();
        return {};
      },
      progress);
  if (!stored) return fail(stored.error());
  return read;
}

}  // namespace kr

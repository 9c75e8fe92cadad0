#include "m3u/store.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kr {

namespace {

// Chunks waiting for the writer; a few bound the memory while the parser runs ahead.
constexpr size_t kQueuedChunks = 4;

struct Handoff {
  M3uRows rows;
  std::string progress;          // a progress line instead of rows
  std::function<Status()> step;  // or a step of the writer's own
};

// The parser thread's chunks and progress lines, in order, to the writing thread. Written
// rows come back to be freed on the thread that made them: glibc frees another thread's blocks
// under that thread's arena lock, which cost the writer more than a tenth of its time.
class HandoffQueue {
 public:
  // False once the writer has stopped taking.
  bool push(Handoff item) {
    std::deque<M3uRows> written;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopped_ || unbounded_ || items_.size() < kQueuedChunks; });
      written.swap(written_);
      if (stopped_) return false;
      items_.push_back(std::move(item));
      changed_.notify_all();
    }
    return true;
  }
  void give_back(M3uRows rows) {
    std::lock_guard lock(mutex_);
    written_.push_back(std::move(rows));
  }
  // Waits for an item unless `wait` is false; none once the parser has closed and all are taken.
  std::optional<Handoff> pop(bool wait = true) {
    std::unique_lock lock(mutex_);
    if (wait) changed_.wait(lock, [&] { return closed_ || !items_.empty(); });
    return take_front();
  }
  // Waits for an item for at most `time`.
  std::optional<Handoff> pop_for(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, time, [&] { return closed_ || !items_.empty(); });
    return take_front();
  }
  bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  std::optional<Handoff> take_front() {
    if (items_.empty()) return std::nullopt;
    Handoff item = std::move(items_.front());
    items_.pop_front();
    changed_.notify_all();
    return item;
  }

 public:
  // While the writer runs a step of its own, the maker is not held up.
  void set_unbounded(bool on) {
    std::lock_guard lock(mutex_);
    unbounded_ = on;
    changed_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    items_.clear();
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Handoff> items_;
  std::deque<M3uRows> written_;
  bool closed_ = false, stopped_ = false, unbounded_ = false;
};

template <class T>
std::vector<T> take_all(std::vector<T>& from) {
  std::vector<T> out = std::move(from);
  from = {};
  return out;
}

M3uRows take_rows(ChannelBatch& channels, M3uVodBatch& vod) {
  M3uRows rows;
  rows.channels = take_all(channels.channels);
  rows.films = take_all(vod.films);
  rows.series = take_all(vod.series);
  rows.episodes = take_all(vod.episodes);
  channels.taken += static_cast<uint32_t>(rows.channels.size());
  vod.films_taken += static_cast<uint32_t>(rows.films.size());
  vod.series_taken += static_cast<uint32_t>(rows.series.size());
  return rows;
}

template <class T>
void append(std::vector<T>& to, std::vector<T>&& rows) {
  if (to.empty()) {
    to = std::move(rows);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

size_t vod_rows(const M3uRows& rows) { return rows.films.size() + rows.series.size() + rows.episodes.size(); }

template <class Row>
uint64_t text_bytes(const std::vector<Row>& rows) {
  uint64_t bytes = 0;
  for (const Row& row : rows) bytes += row_text_bytes(row);
  return bytes;
}

}  // namespace

M3uStore::~M3uStore() {
  if (!channel_fill_ && !vod_fill_ && !shown_channels_) return;
  if (paced_) paced_->abandon();
  // Stopped after the channels were shown: their old rows go too.
  (void)remove_old_channels();
  if (channel_fill_) (void)channel_fill_->take_back();
  if (vod_fill_) (void)vod_fill_->take_back();
}

Result<int64_t> M3uStore::playlist_id() {
  if (!id_) {
    KR_TRY_ASSIGN(const int64_t id, playlist_());
    id_ = id;
  }
  return *id_;
}

Result<PacedWrite*> M3uStore::paced(bool staged) {
  const int64_t cache_kib = staged ? BulkWriteCache::kStagedKibibytes : BulkWriteCache::kKibibytes;
  if (!paced_) {
    KR_TRY_ASSIGN(const int64_t id, playlist_id());
    // Both switch the connection only outside a transaction: before the first fill's first one.
    cache_.emplace(db_, cache_kib);
    fk_off_.emplace(db_);
    paced_.emplace(db_, id);
  } else {
    cache_->raise_to(cache_kib);
  }
  return &*paced_;
}

Status M3uStore::start_channel_fill() {
  channels_checked_ = true;
  KR_TRY_ASSIGN(const int64_t id, playlist_id());
  KR_TRY_ASSIGN(const bool first, PacedWrite::has_none(db_, "channels", id));
  KR_TRY_VOID(paced(!first));
  // Before the first transaction of the run: a staged fill may remove what a stopped one left.
  if (paced_->holds()) KR_TRY_VOID(paced_->finish());
  if (prepared_channels_ && !first && refreshed_ == id) {
    channel_fill_.emplace(std::move(*prepared_channels_));
  } else {
    KR_TRY_ASSIGN(auto fill, first ? ChannelFill::prepare(db_, id) : ChannelFill::prepare_staged(db_, id));
    channel_fill_.emplace(std::move(fill));
  }
  prepared_channels_.reset();
  // Each chunk goes once written: a staged fill looks its rows up one by one while the reader's chunks pile up.
  for (std::vector<Channel>& chunk : kept_channels_) {
    KR_TRY_VOID(channel_fill_->add(*paced_, chunk));
    chunk = {};
  }
  kept_channels_ = {};
  kept_channel_rows_ = 0;
  return {};
}

Status M3uStore::start_vod_fill() {
  vod_checked_ = true;
  KR_TRY_ASSIGN(const int64_t id, playlist_id());
  KR_TRY_ASSIGN(const bool first, VodFill::has_none(db_, id));
  KR_TRY_VOID(paced(!first));
  if (paced_->holds()) KR_TRY_VOID(paced_->finish());
  if (prepared_vod_ && !first && refreshed_ == id) {
    vod_fill_.emplace(std::move(*prepared_vod_));
  } else {
    KR_TRY_ASSIGN(auto fill, first ? VodFill::prepare(db_, id) : VodFill::prepare_staged(db_, id));
    vod_fill_.emplace(std::move(fill));
  }
  prepared_vod_.reset();
  for (M3uRows& chunk : kept_vod_) {
    KR_TRY_VOID(vod_fill_->add(*paced_, chunk.films, chunk.series, chunk.episodes));
    chunk = {};
  }
  kept_vod_ = {};
  kept_vod_rows_ = 0;
  return {};
}

Status M3uStore::prepare_refresh() {
  if (!refreshed_ || refresh_prepared_) return {};
  refresh_prepared_ = true;
  const int64_t id = *refreshed_;
  // With the connection's own page cache: what the preparation reads is not what the fills read next.
  KR_TRY_ASSIGN(const bool no_channels, PacedWrite::has_none(db_, "channels", id));
  if (!no_channels) {
    KR_TRY_ASSIGN(auto fill, ChannelFill::prepare_staged(db_, id));
    prepared_channels_.emplace(std::move(fill));
  }
  KR_TRY_ASSIGN(const bool no_vod, VodFill::has_none(db_, id));
  if (!no_vod) {
    KR_TRY_ASSIGN(auto fill, VodFill::prepare_staged(db_, id));
    prepared_vod_.emplace(std::move(fill));
  }
  return {};
}

Status M3uStore::take(M3uRows& rows) {
  channel_count_ += rows.channels.size();
  film_count_ += rows.films.size();
  series_count_ += rows.series.size();
  if (channel_fill_) {
    KR_TRY_VOID(channel_fill_->add(*paced_, rows.channels));
  } else {
    kept_channel_bytes_ += text_bytes(rows.channels);
    kept_channel_rows_ += rows.channels.size();
    if (!rows.channels.empty()) kept_channels_.push_back(std::move(rows.channels));
    peak_kept_bytes_ = std::max(peak_kept_bytes_, kept_channel_bytes_ + kept_vod_bytes_);
    if (!channels_checked_ && (kept_channel_rows_ >= PacedWrite::min_rows() || kept_channel_bytes_ >= kKeptBytes)) {
      kept_channel_bytes_ = 0;
      KR_TRY_VOID(start_channel_fill());
    }
  }
  if (vod_fill_) {
    KR_TRY_VOID(vod_fill_->add(*paced_, rows.films, rows.series, rows.episodes));
  } else {
    kept_vod_bytes_ += text_bytes(rows.films) + text_bytes(rows.series) + text_bytes(rows.episodes);
    kept_vod_rows_ += vod_rows(rows);
    if (vod_rows(rows) > 0) {
      M3uRows chunk;
      chunk.films = std::move(rows.films);
      chunk.series = std::move(rows.series);
      chunk.episodes = std::move(rows.episodes);
      kept_vod_.push_back(std::move(chunk));
    }
    peak_kept_bytes_ = std::max(peak_kept_bytes_, kept_channel_bytes_ + kept_vod_bytes_);
    if (!vod_checked_ && (kept_vod_rows_ >= PacedWrite::min_rows() || kept_vod_bytes_ >= kKeptBytes)) {
      kept_vod_bytes_ = 0;
      KR_TRY_VOID(start_vod_fill());
    }
  }
  return {};
}

Result<M3uAttributes> M3uStore::read(ByteReader& stream, uint64_t& entries, const M3uProgress& progress) {
  ChannelBatch channels;
  M3uVodBatch vod;
  channels.key_counts.spill_after(kKeysInMemory);
  vod.key_counts.spill_after(kKeysInMemory);
  vod.series_keys.spill_after(kKeysInMemory);
  Result<M3uAttributes> header = M3uAttributes{};
  peak_keys_in_memory_ = 0;
  cuts_ = {};
  const auto note_peak = [&] {
    for (const KeyCounter* c : {&channels.key_counts, &vod.key_counts, &vod.series_keys})
      peak_keys_in_memory_ = std::max(peak_keys_in_memory_, c->size() - c->spilled());
  };
  const Status stored = store_rows(
      [&](const RowSink& rows, const StepSink&, const M3uProgress& line) -> Status {
        header = import_m3u_stream(
            stream, channels, vod, entries, line,
            [&](ChannelBatch& c, M3uVodBatch& v) {
              note_peak();
              return rows(take_rows(c, v));
            },
            &cuts_);
        note_peak();
        if (!header) return fail(header.error());
        (void)rows(take_rows(channels, vod));
        return {};
      },
      progress);
  // The batches' key counts are freed after the last commit.
  if (!stored) return fail(stored.error());
  return header;
}

Status M3uStore::store_rows(const RowSource& source, const M3uProgress& progress) {
  HandoffQueue queue;
  Status made;
  std::exception_ptr thrown;
  std::thread maker([&] {
    try {
      made = source(
          [&](M3uRows&& rows) {
            return queue.push(Handoff{std::move(rows), {}, {}});
          },
          [&](std::function<Status()> step) {
            return queue.push(Handoff{{}, {}, std::move(step)});
          },
          [&](const std::string& line) {
            Handoff item;
            item.progress = line;
            (void)queue.push(std::move(item));
          });
    } catch (...) {
      thrown = std::current_exception();
    }
    queue.close();
  });

  Status written;
  try {
    // While the first chunks are read.
    written = prepare_refresh();
    if (!written) queue.stop();
    for (;;) {
      auto item = queue.pop(false);
      // While the parser catches up the open transaction stays, as short as wrote() makes it,
      // unless the parser has ended: each commit costs time. A slow download releases the lock.
      while (!item && written && paced_ && paced_->holds() && !queue.closed()) {
        item = queue.pop_for(std::chrono::milliseconds(1));
        if (!item) written = paced_->wrote();
      }
      if (!item) {
        if (written && paced_) written = paced_->finish();
        if (!written) queue.stop();
        item = queue.pop();
      }
      if (!item) break;
      if (!item->progress.empty()) {
        if (progress) progress(item->progress);
        continue;
      }
      if (!written) continue;
      if (item->step) {
        // What the maker hands over meanwhile waits in memory: a replacement holds its rows anyway,
        // and a fill's step is short.
        queue.set_unbounded(true);
        written = item->step();
        queue.set_unbounded(false);
        if (!written) queue.stop();
        continue;
      }
      written = take(item->rows);
      queue.give_back(std::move(item->rows));
      if (!written) queue.stop();
    }
  } catch (...) {
    queue.stop();
    maker.join();
    throw;
  }
  maker.join();
  if (thrown) std::rethrow_exception(thrown);
  // Nor while the job goes on.
  if (written && paced_) written = paced_->finish();
  if (!written) {
    failed_writing_ = true;
    return written;
  }
  return made;
}

Status M3uStore::finish_channels() {
  KR_TRY_ASSIGN(const int64_t id, playlist_id());
  // A list that stayed small is replaced whole.
  prepared_channels_.reset();
  if (channel_fill_) {
    KR_TRY_VOID(channel_fill_->finish(*paced_));
    shown_channels_.emplace(std::move(*channel_fill_));
    channel_fill_.reset();
    return {};
  }
  // The run of short transactions may hold the films' rows: they go first.
  if (paced_) KR_TRY_VOID(paced_->finish());
  std::vector<Channel> channels;
  for (std::vector<Channel>& chunk : kept_channels_) append(channels, std::move(chunk));
  kept_channels_ = {};
  kept_channel_rows_ = 0;
  return replace_channels(db_, id, channels);
}

Status M3uStore::finish_vod(KeptVod kept) {
  KR_TRY_ASSIGN(const int64_t id, playlist_id());
  prepared_vod_.reset();
  if (vod_fill_) {
    KR_TRY_VOID(vod_fill_->finish(*paced_, kept));
    vod_fill_.reset();
  } else {
    if (paced_) KR_TRY_VOID(paced_->finish());
    M3uRows rows;
    for (M3uRows& chunk : kept_vod_) {
      append(rows.films, std::move(chunk.films));
      append(rows.series, std::move(chunk.series));
      append(rows.episodes, std::move(chunk.episodes));
    }
    kept_vod_ = {};
    kept_vod_rows_ = 0;
    KR_TRY_VOID(replace_vod_titles(db_, id, rows.films, rows.series, rows.episodes, kept));
  }
  KR_TRY_VOID(remove_old_channels());
  // The connection is itself again for what the job does next (the guide).
  paced_.reset();
  fk_off_.reset();
  cache_.reset();
#if defined(__GLIBC__)
  // The page cache and the rows' chunks are freed by now, but glibc keeps freed heap resident, and the next update
  // would start from this one's peak. A few milliseconds.
  malloc_trim(0);
#endif
  return {};
}

Status M3uStore::remove_old_channels() {
  if (!shown_channels_) return {};
  const Status removed = shown_channels_->remove_old();
  shown_channels_.reset();
  return removed;
}

}  // namespace kr

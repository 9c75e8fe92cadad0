/*
 * Transfers one title over HTTP into a file, continuing a part already on disk when the provider
 * agrees to it. The size of that file decides the request, and the answer decides whether the body
 * is appended or the file written anew. The counters in `cells` grow as pieces arrive, and `stop`
 * ends the loop between pieces. Failures, stops and normal ends all leave through one closing
 * step, which gathers the outcome and removes a file that must not stay.
 */
#include "downloads/download_worker.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/text.h"
#include "http/http.h"

namespace kr {

namespace {

constexpr size_t kPiece = 262'144;

// The first byte of a "bytes A-B/T" Content-Range.
std::optional<uint64_t> range_start(const std::optional<std::string>& header) {
  if (!header || !header->starts_with("bytes ")) return std::nullopt;
  const std::string_view rest = std::string_view(*header).substr(6);
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (ec != std::errc() || end == rest.data() + rest.size() || *end != '-') return std::nullopt;
  return v;
}

std::string write_error(int error) {
  if (error == ENOSPC || error == EDQUOT) return "The disk is full, so the download stopped; make room, then try again";
  return std::strerror(error);
}

}  // namespace

DownloadOutcome run_download_transfer(int64_t id, const std::string& url, const std::filesystem::path& path,
                                      const DownloadCells& cells) {
  DownloadOutcome out;
  out.id = id;
  bool began_file = false;    // this run wrote the file from its start
  bool write_failed = false;  // and the disk refused some of it
  auto finish = [&](std::optional<std::string> error) {
    out.error = std::move(error);
    out.paused = cells.stop->load();
    out.bytes = cells.bytes->load();
    out.total = cells.total->load();
    // A file the disk refused from its start is no part of a film to resume: it only takes room. A part that a cut
    // connection or a pause left stays for a retry.
    if ((cells.deleted && cells.deleted->load()) || (began_file && write_failed)) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      if (write_failed) out.bytes = 0;
    }
    return out;
  };

  std::error_code ec;
  const uint64_t existing = std::filesystem::exists(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  http::ClientOptions options;
  options.limits.connect = std::chrono::seconds(20);
  // Pause and delete reach a stalled provider too.
  options.cancelled = [stop = cells.stop] { return stop->load(); };
  http::Client client(options);
  http::Headers headers;
  if (existing > 0 && !ec) headers.emplace_back("Range", "bytes=" + std::to_string(existing) + "-");
  auto opened = client.open(url, headers);
  if (!opened) {
    if (cells.stop->load()) return finish(std::nullopt);
    const http::Failure& f = opened.error();
    if (f.kind == http::Failure::Kind::Status) return finish("The provider answered " + std::to_string(f.status));
    return finish(f.description);
  }
  http::BodyStream& body = **opened;
  const uint16_t status = body.status();
  const bool partial = status == 206;
  if (partial && range_start(body.header("content-range")).value_or(0) != (existing > 0 ? existing : 0))
    return finish(std::string("The provider sent a part that does not continue the file; try again later."));
  // A 200 to a Range request carries the body from its first byte, so the file is then rewritten,
  // not appended to.
  const bool resuming = partial && existing > 0;
  const auto length_text = body.header("content-length");
  const int64_t length = length_text ? parse_decimal<int64_t>(*length_text).value_or(0) : 0;
  const uint64_t base = partial ? existing : 0;
  cells.bytes->store(base);
  // The length of a 206 counts the rest alone: 1000 bytes on disk and a length of 500 make a total
  // of 1500. 0 stands for an unknown size.
  cells.total->store(length > 0 ? static_cast<uint64_t>(length) + base : 0);

  std::FILE* file = std::fopen(path.c_str(), resuming ? "ab" : "wb");
  if (!file) return finish(std::string(std::strerror(errno)));
  began_file = !resuming;
  std::vector<char> buf(kPiece);
  std::optional<std::string> error;
  while (!cells.stop->load()) {
    auto n = body.read(buf);
    if (!n) {
      // `stop` also cancels a read in progress; that failure is a pause, not an error to show.
      if (!cells.stop->load()) error = n.error().detail();
      break;
    }
    if (*n == 0) break;
    if (std::fwrite(buf.data(), 1, *n, file) != *n) {
      error = write_error(errno);
      write_failed = true;
      break;
    }
    *cells.bytes += *n;
  }
  // fclose writes out what stdio still buffers, so a full disk may show only here. An earlier
  // error is kept.
  if (std::fclose(file) != 0 && !error) {
    error = write_error(errno);
    write_failed = true;
  }
  return finish(std::move(error));
}

}  // namespace kr

/*
 * Fetches a title's poster in full size, shows it in the viewer and saves it to disk. Opening the
 * viewer starts a worker that downloads and decodes; its result comes back through the hand-back,
 * and the bytes are kept in the state's pending poster under the title's reference. A save first
 * settles the target path, then a second worker writes those kept bytes, or downloads again when
 * there are none for the selected title. Workers hold the screens and the app state weakly, and
 * what they deliver is dropped once those are gone.
 */
#include "vod/vod_posters.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/text.h"
#include "general/file_dialog.h"
#include "http/http.h"
#include "names/names.h"
#include "screen_set.h"
#include "spine/console.h"
#include "spine/event_actions.h"
#include "spine/handback.h"
#include "spine/qt_text.h"
#include "spine/worker_slots.h"
#include "vod/vod_page.h"
#include "vod/vod_texts.h"
#include "vod/vod_workers.h"
#include "vod_screen.h"

namespace kr {

namespace {

constexpr const char* kNoPoster = "This title has no poster";

// Reads width and height from the picture's header without decoding pixels, so the caller can turn
// down a huge picture cheaply. Nothing comes back when the header gives no usable size.
std::optional<std::pair<uint32_t, uint32_t>> header_size(const std::string& bytes) {
  // The array borrows the bytes without copying them, so the string must outlive the reader; here
  // both end with the function.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
  return std::make_pair(static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height()));
}

// Turns the encoded bytes into pixels, or nothing when Qt cannot read the format. Called on the
// worker, so a large picture does not hold up the interface.
std::optional<QImage> decode_poster(const PosterBytes& poster) {
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(poster.bytes.data()), static_cast<int>(poster.bytes.size())))
    return std::nullopt;
  return image.convertToFormat(QImage::Format_RGBA8888);
}

// Common end of each way to choose a target: marks the save as running, then downloads if needed
// and writes on a worker. The outcome reaches the screens through deliver_poster_saved.
void start_save(DialogsScreen& dialogs_screen, VodScreen& vod_screen, const AppStateBox& state,
                std::vector<std::string> urls, std::filesystem::path target) {
  std::optional<PosterBytes> reuse;
  {
    auto s = state->read();
    const auto& pending = s->vod.pending_poster;
    auto item = selected_vod_item(s->vod);
    // The reference must match, because the pending poster may belong to a title looked at
    // earlier. It can also match with no bytes yet, while the viewer's download is running or
    // after it failed; the save then downloads by itself.
    if (pending && item && pending->reference == item->reference() && pending->poster) reuse = pending->poster;
  }
  vod_screen.set_poster_saving(true);
  if (!vod_screen.get_poster_viewer_open()) show_toast(dialogs_screen, QStringLiteral("Saving the poster…"));
  std::shared_ptr<HandBack> handback = main_handback();
  WorkerRegistry* workers = main_workers();
  if (!handback || !workers) return;
  const WeakScreens weak(ScreenSet<DialogsScreen, VodScreen>(dialogs_screen, vod_screen));
  (void)workers->start("poster save", [urls = std::move(urls), reuse = std::move(reuse), target = std::move(target),
                                       handback, weak]() mutable {
    std::optional<PosterBytes> poster = reuse ? std::move(reuse) : download_poster(urls);
    // This message stands when no address gave a picture; otherwise the result of the write
    // replaces it.
    std::pair<std::string, bool> outcome{"The provider did not send the poster", false};
    if (poster) outcome = write_poster_file(*poster, target);
    print_out("poster: " + outcome.first);
    handback->post(guarded(
        weak, [outcome](const auto& s) { deliver_poster_saved(s.dialogs, s.vod, outcome.first, outcome.second); }));
  });
}

}  // namespace

// Addresses to try, best first. With a poster A and an info image B the order is full-size A,
// full-size B, A, B. Duplicates are left out, so when A and B are the same address at most two
// remain. The list is empty when the title has neither.
std::vector<std::string> poster_candidate_urls(const VodItem& title) {
  std::vector<std::string> candidates;
  if (title.title.poster && !title.title.poster->empty()) candidates.push_back(*title.title.poster);
  if (auto entry = cached_vod_info(title.reference()); entry && *entry && (*entry)->image && !(*entry)->image->empty())
    candidates.push_back(*(*entry)->image);
  std::vector<std::string> out;
  auto add = [&out](std::string url) {
    if (out.size() < 4 && std::find(out.begin(), out.end(), url) == out.end()) out.push_back(std::move(url));
  };
  for (const std::string& c : candidates) add(full_size_poster_url(c));
  for (const std::string& c : candidates) add(c);
  return out;
}

// Names the format from the leading bytes, not from the address or the response headers, so an
// error page sent in place of a picture gives nothing and is skipped.
std::optional<std::string> sniff_picture_type(std::string_view b) {
  if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return "jpg";
  if (b.size() >= 4 && b.substr(0, 4) == "\x89PNG") return "png";
  if (b.size() >= 4 && b.substr(0, 4) == "GIF8") return "gif";
  // A WebP file starts with RIFF, then four bytes of length, then WEBP: the name is therefore
  // compared at offset 8, and 12 bytes are needed.
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "webp";
  return std::nullopt;
}

// Tries the addresses in order and blocks until done, so it belongs on a worker. The first upright
// or square picture wins at once; a wide one is only remembered. For example, 1280 × 720 followed
// by 600 × 900 returns the second, while 1280 × 720 alone is returned at the end.
std::optional<PosterBytes> download_poster(const std::vector<std::string>& urls) {
  http::ClientOptions options;
  options.limits.total = std::chrono::seconds(60);
  options.limits.max_body = kPosterBodyLimit;
  http::Client client(options);
  std::optional<PosterBytes> fallback;
  for (const std::string& url : urls) {
    auto response = client.get(url);
    // A failed or oversized answer moves on to the next address and does not end the search.
    if (!response || response->body.size() > kPosterBodyLimit) continue;
    auto type = sniff_picture_type(response->body);
    if (!type) continue;
    PosterBytes poster{std::move(response->body), *type, std::nullopt};
    poster.size = header_size(poster.bytes);
    // A header that cannot be read still names a picture: it is taken as it is.
    if (!poster.size) return poster;
    const auto [w, h] = *poster.size;
    // Read before any pixel is decoded: a huge picture would take gigabytes.
    if (w > kPosterMaxSide || h > kPosterMaxSide) continue;
    if (h >= w) return poster;
    // The first wide picture is kept, since earlier addresses are the preferred ones.
    if (!fallback) fallback = std::move(poster);
  }
  return fallback;
}

namespace {

// The name's own extension, lower case ("jpeg" read as "jpg"); empty without one.
std::string name_extension(const std::filesystem::path& target) {
  const std::string name = target.filename().string();
  const size_t dot = name.rfind('.');
  // A leading dot marks a hidden file and not an extension, so ".poster" has none.
  if (dot == std::string::npos || dot == 0 || name == "..") return {};
  const std::string current = ascii_lower(name.substr(dot + 1));
  return current == "jpeg" ? "jpg" : current;
}

// A typed name asking for a format this program writes: the poster is converted to it.
bool writes_format(const std::string& extension) { return extension == "jpg" || extension == "png"; }

// Replaces the part after the last dot, or appends when there is none: with "jpg", "Film.gif" and
// "Film" both become "Film.jpg". The folder is unchanged.
std::filesystem::path with_extension(const std::filesystem::path& target, const std::string& extension) {
  const std::string name = target.filename().string();
  const size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0 && name != "..";
  std::filesystem::path out = target;
  out.replace_filename((has_extension ? name.substr(0, dot) : name) + "." + extension);
  return out;
}

}  // namespace

// Decides the name to write to. With WebP bytes, "Film.png" stays, as the poster will be
// converted; "Film.gif" becomes "Film.webp", so that the name does not claim a format the bytes
// are not in. "Film.jpeg" stays as typed for a JPEG, because both spellings compare as "jpg".
std::filesystem::path final_poster_path(const std::filesystem::path& target, const std::string& extension) {
  const std::string current = name_extension(target);
  if (current == extension || writes_format(current)) return target;
  return with_extension(target, extension);
}

// Writes the poster and returns the message to show with whether it succeeded. The bytes go out
// untouched unless the name asks for another format this program writes.
std::pair<std::string, bool> write_poster_file(const PosterBytes& poster, const std::filesystem::path& target) {
  std::filesystem::path path = final_poster_path(target, poster.extension);
  const std::string asked = name_extension(path);
  bool written = false;
  if (asked != poster.extension && writes_format(asked)) {
    // The typed name keeps its format: the picture is written in it, or, when it cannot be read, kept as it
    // came under its own extension.
    QImage picture;
    if (picture.loadFromData(reinterpret_cast<const uchar*>(poster.bytes.data()),
                             static_cast<int>(poster.bytes.size()))) {
      if (!picture.save(QString::fromStdString(path.string()), asked == "jpg" ? "JPG" : "PNG", 92))
        return {"Could not save the poster (" + std::string(std::strerror(errno ? errno : EIO)) + ")", false};
      written = true;
    } else {
      // Unreadable WebP bytes meant for "Film.png" go to "Film.webp" through the plain write
      // below.
      path = with_extension(target, poster.extension);
    }
  }
  if (!written) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(poster.bytes.data(), static_cast<std::streamsize>(poster.bytes.size()));
    // Flushing here brings a write error, such as a full disk, to light before success is
    // reported.
    if (out) out.flush();
    if (!out) return {"Could not save the poster (" + std::string(std::strerror(errno ? errno : EIO)) + ")", false};
  }
  // A file name on disk need not be valid UTF-8, while the message is shown as text.
  const std::string name = to_valid_utf8(path.filename().string());
  if (poster.size)
    return {"Poster saved: " + name + " (" + std::to_string(poster.size->first) + " × " +
                std::to_string(poster.size->second) + ")",
            true};
  return {"Poster saved: " + name, true};
}

// Opens the viewer at once with the image already on the page, then replaces it when the full-size
// one arrives.
void show_full_poster(VodScreen& window, const AppStateBox& state) {
  std::optional<VodItem> item = selected_vod_item(state->read()->vod);
  if (!item) return;
  std::vector<std::string> urls = poster_candidate_urls(*item);
  const std::string reference = item->reference();
  // Starts a fresh entry before the worker runs: the delivery is accepted only if this reference
  // is still the pending one.
  state->write()->vod.pending_poster = PendingPoster{reference, std::nullopt};
  window.set_poster_image(window.get_vod_detail_poster());
  window.set_poster_saving(false);
  window.set_poster_saved(false);
  window.set_poster_status_text(urls.empty() ? QString::fromUtf8(kNoPoster)
                                             : QStringLiteral("Getting the full-size poster…"));
  window.set_poster_viewer_open(true);
  if (urls.empty()) return;
  std::shared_ptr<HandBack> handback = main_handback();
  WorkerRegistry* workers = main_workers();
  if (!handback || !workers) return;
  const WeakScreens weak(window);
  // Held weakly so that a slow download does not keep the app state alive.
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  (void)workers->start("full poster", [urls = std::move(urls), reference, handback, weak, weak_state] {
    std::optional<PosterBytes> poster = download_poster(urls);
    std::optional<QImage> picture = poster ? decode_poster(*poster) : std::nullopt;
    handback->post([weak, weak_state, reference, poster = std::move(poster), picture = std::move(picture)]() mutable {
      auto st = weak_state.lock();
      if (st)
        weak.run([&](const ScreenSet<VodScreen>& s) {
          deliver_full_poster(s.vod, st, reference, std::move(poster), std::move(picture));
        });
    });
  });
}

void deliver_full_poster(VodScreen& window, const AppStateBox& state, const std::string& reference,
                         std::optional<PosterBytes> poster, std::optional<QImage> picture) {
  auto s = state->write();
  auto& pending = s->vod.pending_poster;
  // Another title's poster was asked for in the meantime, so this late result must not replace its
  // picture or bytes.
  if (!pending || pending->reference != reference) return;
  const bool open = window.get_poster_viewer_open();
  // While a save runs or has succeeded, the status line belongs to it, and the download's own
  // messages stay out.
  const bool busy = window.get_poster_saving() || window.get_poster_saved();
  if (!poster) {
    if (open && !busy)
      window.set_poster_status_text(QStringLiteral("The full-size poster did not arrive: Download tries again"));
    return;
  }
  // Kept even when the viewer has closed: a later save writes these very bytes.
  pending->poster = std::move(poster);
  if (!picture || !open) return;
  window.set_poster_image(*picture);
  if (!busy)
    window.set_poster_status_text(QStringLiteral("%1 × %2 · full size").arg(picture->width()).arg(picture->height()));
}

// Reports the end of a save where the user is looking: in the viewer when it is open, otherwise as
// a notice.
void deliver_poster_saved(DialogsScreen& dialogs_screen, VodScreen& vod_screen, const std::string& message,
                          bool saved) {
  vod_screen.set_poster_saving(false);
  if (vod_screen.get_poster_viewer_open()) {
    vod_screen.set_poster_saved(saved);
    vod_screen.set_poster_status_text(to_qstring(message));
  } else {
    show_toast(dialogs_screen, to_qstring(message));
  }
}

// Settles where the poster goes, then hands over to start_save. The target comes from the
// environment variable when set, else from the module state's asker when filled, else from the
// file dialog.
void save_poster(WindowScreen& window_screen, DialogsScreen& dialogs_screen, VodScreen& vod_screen,
                 const AppStateBox& state, const VodState& vod) {
  std::optional<VodItem> item = selected_vod_item(state->read()->vod);
  if (!item) return;
  std::vector<std::string> urls = poster_candidate_urls(*item);
  if (urls.empty()) {
    if (vod_screen.get_poster_viewer_open()) vod_screen.set_poster_status_text(QString::fromUtf8(kNoPoster));
    return show_toast(dialogs_screen, QString::fromUtf8(kNoPoster));
  }
  if (const char* path = std::getenv("KR_POSTER_PATH"))
    return start_save(dialogs_screen, vod_screen, state, std::move(urls), path);
  const std::string proposed = proposed_poster_file_name(item->title.name);
  const WeakScreens weak(ScreenSet<DialogsScreen, VodScreen>(dialogs_screen, vod_screen));
  std::weak_ptr<BorrowCell<AppState>> weak_state = state;
  const SavePathAsker& asker = vod.save_path_asker;
  // Shared by the asker and the dialog. An empty choice ends it without a save. It moves the
  // addresses out, so it is good for one call.
  auto done = [weak, weak_state, urls = std::move(urls)](std::optional<std::filesystem::path> chosen) mutable {
    auto st = weak_state.lock();
    if (!chosen || !st) return;
    weak.run([&](const auto& s) { start_save(s.dialogs, s.vod, st, std::move(urls), *chosen); });
  };
  if (asker) return asker(window_screen, proposed, downloads_folder_for_save(), std::move(done));
  FileDialogAsk ask;
  ask.title = "Save the poster";
  ask.proposed_name = proposed;
  ask.start_folder = downloads_folder_for_save();
  ask_file(window_screen, ask,
           [weak = WeakScreens<DialogsScreen>(weak), done = std::move(done)](FileAnswer chosen) mutable {
             if (chosen) return done(*chosen);
             weak.run([&](const auto& s) { show_toast(s.dialogs, QString::fromStdString(chosen.error())); });
           });
}

// The start folder for the save dialog, or nothing when the system names none or it is not an
// existing folder. The error code keeps a failed check from throwing.
std::optional<std::filesystem::path> downloads_folder_for_save() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty()) return std::nullopt;
  std::error_code ec;
  const std::filesystem::path path(folder.toStdString());
  if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
  return path;
}

}  // namespace kr

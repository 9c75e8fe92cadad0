#pragma once
// A films and series page over a real library: the tuning fixture's state, window, recording player and
// workers, the row models' second connection, and the page's handlers installed as at start-up.

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "db/vod.h"
#include "live/test_tuning_support.h"
#include "playback/ad_hooks.h"
#include "vod/poster_rows.h"
#include "vod/vod_page.h"
#include "vod/vod_workers.h"
#include "vod_ui/vod_ui.h"
#include "wiring/flows.h"

namespace kr::test {

// Hands out one sponsored card when asked, as the ads module will.
class CardAds : public AdHooks {
 public:
  std::optional<SponsoredPoster> sponsored_poster_card(ProfilesScreen&, size_t titles) override {
    if (titles < 3) return std::nullopt;
    return SponsoredPoster{"Big Sale", "Sponsored", std::nullopt, 3};
  }
  void open_ad_link(DialogsScreen&, const std::string& placement) override { opened.push_back(placement); }
  std::vector<std::string> opened;
};

class VodTest : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    auto rows = open_database(dir_.file("library.db"));
    ASSERT_TRUE(rows);
    state_->write()->rows_db = std::make_shared<Db>(std::move(*rows));
    clear_vod_info_cache_for_tests();
    timer_ = install_vod_ui(window_, state_, player_, vod_);
    // The workers' answers reach the page's handlers through the hooks the wiring points at the window.
    install_window_flows(window_, ModuleStates{});
  }
  void TearDown() override {
    install_module_hooks(ModuleStates{});
    install_ad_hooks(nullptr);
    timer_.reset();
    TuningTest::TearDown();
    clear_vod_info_cache_for_tests();
  }

  static VodTitle film(std::string key, std::string name, std::optional<std::string> category = std::nullopt,
                       std::string stream = {}) {
    VodTitle t;
    t.source_key = std::move(key);
    t.name = std::move(name);
    t.category = std::move(category);
    t.stream_url = stream.empty() ? "http://127.0.0.1:9/movie/" + t.source_key + ".mkv" : std::move(stream);
    return t;
  }

  void store(int64_t playlist, std::vector<VodTitle> films, std::vector<SeriesTitle> series = {},
             std::vector<Episode> episodes = {}) {
    for (size_t i = 0; i < films.size(); ++i) films[i].position = static_cast<uint32_t>(i);
    for (size_t i = 0; i < series.size(); ++i) series[i].position = static_cast<uint32_t>(i);
    auto stored = replace_vod_titles(state_->write()->db, playlist, films, series, episodes);
    ASSERT_TRUE(stored) << display_core_error(stored.error());
  }

  std::shared_ptr<PosterRows> rows() { return state_->read()->vod.rows; }
  std::vector<std::string> grid_names() {
    std::vector<std::string> out;
    auto r = rows();
    for (size_t i = 0; r && i < r->title_count(); ++i) out.push_back(r->item(i) ? r->item(i)->title.name : "?");
    return out;
  }
  std::string text(const QString& s) const { return s.toStdString(); }

  VodStatePtr vod_ = std::make_shared<VodState>();
  std::unique_ptr<QTimer> timer_;
};

}  // namespace kr::test

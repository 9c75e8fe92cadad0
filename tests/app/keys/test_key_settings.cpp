// The keyboard section's logic on a real library file: rows and hint lines, giving keys, clearing and
// putting a scope back.
#include <gtest/gtest.h>

#include "db/settings.h"
#include "keys/key_settings.h"
#include "live/test_tuning_support.h"
#include "record_model.h"
#include "settings_sections.h"
#include "wiring/keys_section.h"

namespace kr::test {
namespace {

class KeySettings : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    register_keys(window_, state_);
    install_keys_section(window_, state_);
  }
  std::optional<std::string> stored(std::string_view key) { return get_setting(state_->write()->db, key).value(); }
  std::string toast() const { return window_.get_toast_text().toStdString(); }
  // Starts the wait on a row and presses the key.
  void give(const char* capture_id, const QString& key) {
    window_.set_key_capture_action(QString::fromUtf8(capture_id));
    window_.invoke_capture_key(key);
  }
  const KeyRowData& row(std::string_view scope, std::string_view action) {
    auto* model = dynamic_cast<RecordListModel<KeyRowData>*>(
        (scope == "vod" ? window_.get_key_rows_vod() : window_.get_key_rows_live()).get());
    EXPECT_NE(model, nullptr);
    for (const KeyRowData& r : model->rows())
      if (r.action.toStdString() == action) return r;
    static const KeyRowData none;
    ADD_FAILURE() << "no row " << action;
    return none;
  }
  std::string hint() const { return window_.get_key_hint_live().toStdString(); }
};

TEST_F(KeySettings, BuiltInRowsAndHints) {
  auto* live = dynamic_cast<RecordListModel<KeyRowData>*>(window_.get_key_rows_live().get());
  ASSERT_NE(live, nullptr);
  ASSERT_EQ(live->rows().size(), 17u);
  EXPECT_EQ(live->rows()[0].caption, "Channel up");
  EXPECT_EQ(row("live", "menu").keys, (QStringList{"O", "A"}));
  EXPECT_EQ(row("vod", "menu").keys, (QStringList{"O", "A"}));
  EXPECT_FALSE(row("live", "menu").unassigned);
  EXPECT_EQ(hint(),
            "↑ ↓ channel · Enter full screen · Space pause · ← → skip · Backspace previous · type a number · "
            "Ctrl+L find a channel · O sound and picture");
  EXPECT_EQ(window_.get_key_hint_fullscreen().toStdString(), "Space pause · ← → skip · O sound and picture · Esc stop");
  EXPECT_EQ(row("live", "volume-up").keys, (QStringList{"*", "+"}));
  EXPECT_EQ(row("vod", "volume-down").keys, (QStringList{"/", "-"}));
}

TEST_F(KeySettings, AKeyMovesFromItsActionAndTheRowsFollow) {
  give("live:mute", "a");
  EXPECT_EQ(window_.get_key_capture_action(), "");
  EXPECT_EQ(toast(), "A now does “Mute”");
  EXPECT_EQ(stored("keys_live"), R"({"A":"mute","M":""})");
  EXPECT_EQ(row("live", "menu").keys, QStringList{"O"});
  EXPECT_EQ(row("live", "mute").keys, QStringList{"A"});
  // The shifted letter and the upper-case one are the same key; extra keys sort after the defaults.
  give("live:menu", "ß");
  EXPECT_EQ(row("live", "menu").keys, QStringList{"SS"});
}

TEST_F(KeySettings, TakingTheLastKeyOfAnotherActionSaysSo) {
  give("live:pause", "L");
  EXPECT_EQ(toast(), "L now does “Pause and play”. “Back to live” has no key any more.");
  EXPECT_TRUE(row("live", "live").unassigned);
  EXPECT_NE(hint().find("L pause"), std::string::npos) << hint();
  // Giving an action a key it already has keeps that one only.
  give("live:menu", "o");
  EXPECT_EQ(toast(), "O now does “Sound, subtitles and picture”");
  EXPECT_EQ(row("live", "menu").keys, QStringList{"O"});
}

TEST_F(KeySettings, KeysThatKeepTheirJobAreRefusedAndTheWaitEnds) {
  for (const QString& key : {QString(QChar(0x1B)), QString("5"), QString(QChar(0x0B)), QString()}) {
    give("live:mute", key);
    EXPECT_EQ(window_.get_key_capture_action(), "");
    EXPECT_EQ(toast(), "That key keeps its job: Esc, the number keys and Ctrl shortcuts cannot be changed");
    EXPECT_EQ(stored("keys_live"), std::nullopt);
  }
  // Tab is a key like any other.
  give("vod:mute", "\t");
  EXPECT_EQ(row("vod", "mute").keys, QStringList{"Tab"});
  // Without a scope and action nothing happens.
  window_.set_toast_text("");
  give("mute", "k");
  EXPECT_EQ(toast(), "");
}

TEST_F(KeySettings, ClearRemovesEveryKeyAndResetPutsOneScopeBack) {
  window_.invoke_clear_key_binding("live", "menu");
  EXPECT_TRUE(row("live", "menu").unassigned);
  EXPECT_TRUE(row("live", "menu").keys.isEmpty());
  EXPECT_EQ(hint().find("sound and picture"), std::string::npos) << hint();
  window_.invoke_clear_key_binding("live", "channel-up");
  EXPECT_EQ(hint().find("↓"), std::string::npos) << hint();
  give("vod:pause", "P");
  window_.invoke_reset_keys("vod");
  EXPECT_EQ(toast(), "Keys back as they came");
  EXPECT_EQ(stored("keys_vod"), std::nullopt);
  EXPECT_EQ(row("vod", "pause").keys, QStringList{"Space"});
  EXPECT_TRUE(row("live", "menu").unassigned);
  // Back to the built-in keys by hand: the setting goes rather than an empty object.
  give("vod:pause", "P");
  EXPECT_NE(stored("keys_vod"), std::nullopt);
  give("vod:pause", " ");
  EXPECT_EQ(stored("keys_vod"), std::nullopt);
}

// Keys stored while the section was closed (a restored backup, a sync) show when it opens.
TEST_F(KeySettings, TheSectionOpensOnTheStoredKeys) {
  const auto store = [&](const char* json) {
    ASSERT_TRUE(set_setting(state_->write()->db, "keys_live", std::string(json)));
  };
  window_.set_current_page("settings");
  window_.set_settings_section_index(settings_section("appearance"));
  store(R"({"K":"pause","Space":""})");
  EXPECT_EQ(row("live", "pause").keys, QStringList{"Space"}) << "another section leaves the rows";
  window_.set_settings_section_index(settings_section("keyboard"));
  EXPECT_EQ(row("live", "pause").keys, QStringList{"K"});
  // Back on the page with the Keyboard section still chosen.
  window_.set_current_page("live");
  store(R"({"J":"pause","Space":""})");
  window_.set_current_page("settings");
  EXPECT_EQ(row("live", "pause").keys, QStringList{"J"});
}

}  // namespace
}  // namespace kr::test

// The group list's context menu: only the channel groups (past the three built-in lists) offer the two
// group entries, and a choice raises the window's group_menu_action with the entry's index.
#include <gtest/gtest.h>

#include "component_harness.h"
#include "component_records.h"
#include "record_model.h"

namespace kr::test {
namespace {

// Opens the context menu of every group row in turn and compares its entries, then picks one entry
// on each channel group and collects what the window raises. Rows 0 to 2 must offer nothing, and
// rows 3 and 4 must each raise one action. The indices are model rows counted from the top,
// built-in lists included.
TEST(GroupColumnMenu, OnlyChannelGroupsOfferHideAndLock) {
  ComponentHarness h;
  std::vector<ListEntryData> rows = {{"12", "All channels", true},
                                     {"0", "Favourites", false},
                                     {"0", "Recently watched", false},
                                     {"7", "News", false},
                                     {"5", "Sport", false}};
  h.main_window().set_group_rows(std::make_shared<RecordListModel<ListEntryData>>(std::move(rows)));
  std::vector<std::pair<int, QString>> raised;
  h.main_window().on_group_menu_action([&](int index, const QString& action) { raised.emplace_back(index, action); });
  QQuickItem* column = h.load("GroupColumn", {{"height", 600.0}}, {300, 600});
  ASSERT_TRUE(column);
  h.settle();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    QQuickItem* entry = h.find(("group_entry_" + std::to_string(i)).c_str());
    ASSERT_TRUE(entry);
    QQuickItem* area = h.find("menu_area", entry);
    h.right_click(h.rect_in(entry).center());
    // Read only after the right click. For a built-in list a null menu and an empty one are both
    // accepted.
    QObject* menu = h.get(area, "menu").value<QObject*>();
    if (i <= 2) {
      EXPECT_TRUE(!menu || menu_titles(menu).isEmpty()) << "no group entries on the built-in lists";
      continue;
    }
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu_titles(menu), (QStringList{"Hide this group", "Lock or unlock this group"}));
    ASSERT_TRUE(choose_menu_entry(menu, i == 3 ? "Hide this group" : "Lock or unlock this group"));
  }
  // The action is a fixed word, not the entry's title: "Hide this group" arrives as "hide".
  EXPECT_EQ(raised, (std::vector<std::pair<int, QString>>{{3, "hide"}, {4, "lock"}}));
}

}  // namespace
}  // namespace kr::test

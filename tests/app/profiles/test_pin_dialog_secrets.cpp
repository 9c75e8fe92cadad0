// What the PIN dialog's controller leaves in the window: the count of typed digits but never the digits,
// and a recovery code typed in clear only while the dialog that asked for it is open.
#include <gtest/gtest.h>

#include <QMetaProperty>

#include "profiles/pin_prompt.h"
#include "profiles_fixture.h"

namespace kr::test {
namespace {

class PinDialogSecretsTest : public ProfilesTest {
 protected:
  void guard() {
    require_parental_pin(window_, state_, *profiles_, "Guarded", false, [](const AppStateBox&) {});
  }
  // Every property of the window interface, as text.
  std::vector<QString> window_texts() const {
    std::vector<QString> out;
    const QMetaObject* meta = window_.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) out.push_back(meta->property(i).read(&window_).toString());
    return out;
  }
};

TEST_F(PinDialogSecretsTest, TypedDigitsReachTheWindowOnlyAsTheirCount) {
  make_parental_pin("1234");
  guard();
  for (const char* key : {"2", "5", "8", "0"}) window_.invoke_press_pin_key(key);
  EXPECT_EQ(window_.get_pin_prompt_length(), 4);
  EXPECT_EQ(window_.get_pin_prompt_entered(), "");
  for (const QString& text : window_texts()) EXPECT_FALSE(text.contains("2580")) << text.toStdString();
}

TEST_F(PinDialogSecretsTest, ARecoveryCodeGoesWithTheDialog) {
  const std::string code = set_parental_pin(state_->write()->db, "1234");
  struct Case {
    const char* name;
    std::function<void()> close;
  };
  for (const Case& c : std::vector<Case>{{"cancel", [this] { window_.invoke_cancel_pin_prompt(); }},
                                         {"the right code, which opens the new-PIN dialog",
                                          [this, code] { window_.invoke_submit_pin(QString::fromStdString(code)); }}}) {
    SCOPED_TRACE(c.name);
    guard();
    window_.invoke_forgot_pin();
    ASSERT_TRUE(window_.get_pin_prompt_mode_is_5());
    // A wrong code stays in the field to be corrected.
    window_.set_pin_prompt_entered("WRONG-CODE1");
    window_.invoke_submit_pin("WRONG-CODE1");
    EXPECT_EQ(error(), "That is not the recovery code.");
    EXPECT_EQ(window_.get_pin_prompt_entered(), "WRONG-CODE1");
    window_.set_pin_prompt_entered(QString::fromStdString(code));
    c.close();
    EXPECT_EQ(window_.get_pin_prompt_entered(), "");
    window_.invoke_cancel_pin_prompt();
  }
}

}  // namespace
}  // namespace kr::test

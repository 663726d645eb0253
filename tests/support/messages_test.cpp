#include "support/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/korvan_app.h"
#include "common/private_text_table.h"
#include "common/recording_presenter.h"
#include "support/text_table.h"

namespace korvan {
namespace {

// Gives the application a text table of its own for each test and puts the old one back.
class Messages : public ::testing::Test {
 protected:
  void Translation(const std::string& key, const std::string& text) {
    ASSERT_TRUE(texts_.UseTranslations({{key, text}}));
  }

  test::CPrivateTextTable texts_;
  test::CRecordingPresenter presenter_{kIdNo};
};

TEST_F(Messages, TranslateUsesSectionKeysAndRecordsMisses) {
  Translation("Global-Warning", "Achtung");
  EXPECT_EQ(Translate("Warning", "Global"), "Achtung");
  EXPECT_EQ(Translate("Warning"), "Warning");  // no section: the bare text is the key
  const auto& entries = App().textTable->Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.back(), std::make_pair(std::string("Warning"), std::string("Warning")));
}

TEST_F(Messages, TranslateFormatKeepsTheOriginalWhenSpecifiersDiffer) {
  Translation("Global-OK (%d)", "OK (%s)");
  EXPECT_EQ(TranslateFormat("OK (%d)", "Global"), "OK (%d)");
  Translation("Global-OK (%d)", "Gut (%d)");
  EXPECT_EQ(TranslateFormat("OK (%d)", "Global"), "Gut (%d)");
}

TEST_F(Messages, ShowMessageTranslatesUnderTheMessageKey) {
  Translation("Message-Disk full.", "Platte voll.");
  EXPECT_EQ(ShowMessage("Disk full.", kMbYesNo | kMbIconWarning, true), kIdNo);
  EXPECT_EQ(presenter_.shown, std::vector<std::string>{"Platte voll."});
  EXPECT_EQ(presenter_.lastStyle, unsigned{kMbYesNo | kMbIconWarning});

  ShowMessage("Disk full.", kMbOk, false);
  EXPECT_EQ(presenter_.shown, (std::vector<std::string>{"Platte voll.", "Disk full."}));
}

}  // namespace
}  // namespace korvan

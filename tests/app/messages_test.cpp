/*
 * Checks Translate, TranslateFormat and ShowMessage against a text table kept in a temporary
 * directory. A key is the section and the text joined with '-', and a lookup miss adds the text as
 * its own entry. ShowMessage hands the presenter it is given the text and style and returns that
 * presenter's answer.
 */
#include "app/messages.h"

#include <gtest/gtest.h>

#include "app/korvan_app.h"
#include "common/temp_dir.h"
#include "support/text_table.h"

namespace korvan {
namespace {

// Always answering kIdNo lets the test see ShowMessage pass the presenter's answer through.
class RecordingPresenter final : public IMessagePresenter {
 public:
  int Present(const std::string& text, unsigned style) override {
    shown = text;
    lastStyle = style;
    return kIdNo;
  }
  std::string shown;
  unsigned lastStyle = 0;
};

// Gives the application a text table of its own for each test and puts the old one back.
class Messages : public ::testing::Test {
 protected:
  // The application's table is moved aside here and put back in TearDown, so no test sees another
  // test's translations; the presenter is cleared before the table is restored.
  void SetUp() override {
    saved_ = std::move(App().textTable);
    App().textTable = std::make_unique<CTextTable>(dir_.File("titles.txt"));
    SetMessagePresenter(&presenter_);
  }
  void TearDown() override {
    SetMessagePresenter(nullptr);
    App().textTable = std::move(saved_);
  }
  // The file is rewritten with this one record and reloaded, so each call replaces the previous
  // translation.
  void Translation(const std::string& key, const std::string& text) {
    ASSERT_TRUE(test::WriteTextFile(dir_.File("titles.txt"), CTextTable::EncodeRecord(key, text)));
    App().textTable = std::make_unique<CTextTable>(dir_.File("titles.txt"));
    ASSERT_TRUE(App().textTable->Load());
  }

  test::CTempDir dir_;
  RecordingPresenter presenter_;
  std::unique_ptr<CTextTable> saved_;
};

TEST_F(Messages, TranslateUsesSectionKeysAndRecordsMisses) {
  Translation("Global-Warning", "Achtung");
  EXPECT_EQ(Translate("Warning", "Global"), "Achtung");
  EXPECT_EQ(Translate("Warning"), "Warning");  // no section: the bare text is the key
  const auto& entries = App().textTable->Entries();
  // The two entries are the loaded translation and the miss for "Warning" added by the second
  // call.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.back(), std::make_pair(std::string("Warning"), std::string("Warning")));
}

TEST_F(Messages, TranslateFormatKeepsTheOriginalWhenSpecifiersDiffer) {
  Translation("Global-OK (%d)", "OK (%s)");
  // The translation's %s does not match the original's %d, so the original is kept.
  EXPECT_EQ(TranslateFormat("OK (%d)", "Global"), "OK (%d)");
  Translation("Global-OK (%d)", "Gut (%d)");
  EXPECT_EQ(TranslateFormat("OK (%d)", "Global"), "Gut (%d)");
}

TEST_F(Messages, ShowMessageTranslatesUnderTheMessageKey) {
  Translation("Message-Disk full.", "Platte voll.");
  EXPECT_EQ(ShowMessage("Disk full.", kMbYesNo | kMbIconWarning, true), kIdNo);
  EXPECT_EQ(presenter_.shown, "Platte voll.");
  EXPECT_EQ(presenter_.lastStyle, unsigned{kMbYesNo | kMbIconWarning});

  // With false, the text is shown untranslated although a translation exists.
  ShowMessage("Disk full.", kMbOk, false);
  EXPECT_EQ(presenter_.shown, "Disk full.");
}

}  // namespace
}  // namespace korvan

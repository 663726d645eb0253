/*
 * Tests the message helpers against a private text table and a recording presenter. Translate
 * looks a text up under "<section>-<text>", or under the bare text when there is no section, and
 * adds a miss to the table. TranslateFormat also refuses a translation whose format specifiers
 * differ from the original's. ShowMessage translates under the "Message" section when asked, hands
 * the text and style to the presenter and returns its answer. With no presenter, the text goes to
 * standard error as one sanitised line.
 */
#include "support/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/korvan_app.h"
#include "common/private_text_table.h"
#include "common/recording_presenter.h"
#include "support/station_file.h"
#include "support/text_table.h"

namespace korvan {
namespace {

// Gives the application a text table of its own for each test and puts the old one back.
class Messages : public ::testing::Test {
 protected:
  // An ASSERT failing inside this helper only returns from the helper, and the calling test goes
  // on.
  void Translation(const std::string& key, const std::string& text) {
    ASSERT_TRUE(texts_.UseTranslations({{key, text}}));
  }

  test::CPrivateTextTable texts_;
  // Answers kIdNo to every message, which is why ShowMessage returns kIdNo below.
  test::CRecordingPresenter presenter_{kIdNo};
};

TEST_F(Messages, TranslateUsesSectionKeysAndRecordsMisses) {
  Translation("Global-Warning", "Achtung");
  EXPECT_EQ(Translate("Warning", "Global"), "Achtung");
  EXPECT_EQ(Translate("Warning"), "Warning");  // no section: the bare text is the key
  const auto& entries = App().textTable->Entries();
  // The table holds the seeded translation plus the miss that Translate just recorded.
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

TEST_F(Messages, TranslatedTextReachesStandardErrorAsOneCleanLine) {
  // A translator's (or an intruder's) text must neither forge lines nor steer the terminal.
  ASSERT_TRUE(texts_.UseTranslations(
      {{"Message-Disk full.", "Platte\x1B[2J voll\t" + std::string(3000, 'x')},
       {"Message-file ignored", "ignoriert\r\x1B]0 t\x07"}}));
  SetMessagePresenter(nullptr);
  ::testing::internal::CaptureStderr();
  ShowMessage("Disk full.", kMbOk, true);
  // The newline in the file name must also become a space. The translated text is followed by ": "
  // and then the name.
  ReportIgnoredFile("mask.dat\nkorvan: fine");
  const std::string err = ::testing::internal::GetCapturedStderr();
  SetMessagePresenter(&presenter_);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_EQ(err.find('\x1B'), std::string::npos);
  EXPECT_EQ(err.find('\r'), std::string::npos);
  EXPECT_EQ(err.find('\x07'), std::string::npos);
  const std::string first = err.substr(0, err.find('\n'));
  // ESC and tab each become one space. The 3000 x's are cut, so the line stays under 1100 bytes.
  EXPECT_EQ(first.rfind("korvan: Platte [2J voll xxx", 0), 0u) << first;
  EXPECT_LT(first.size(), 1100u);
  // CR, ESC and BEL each become a space, which gives the two spaces after "ignoriert" and the one
  // before ":".
  EXPECT_NE(err.find("\nkorvan: ignoriert  ]0 t : mask.dat korvan: fine\n"), std::string::npos)
      << err;
}

}  // namespace
}  // namespace korvan

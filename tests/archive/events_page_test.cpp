/*
 * Checks the events web pages built from an event list. BuildEventsPage writes a fixed script
 * head, then one line for each of the ten slots with placeholders for empty ones, then the
 * template text. CEventsPages loads that template from events_def.html, writes the list into two
 * page files in turn, and switches CurrentPage only once a page is complete. It can also copy the
 * current page for alarms and list the files an alarm uses. In a directory it cannot write to, it
 * runs no callback and keeps the current page.
 */
#include "archive/events_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/temp_dir.h"

namespace korvan {
namespace {

constexpr int kCamera = 2;

// Every time falls in December 2026; only the day and time vary.
LocalDateTime At(int day, int hour, int minute, int second) {
  LocalDateTime time = MakeLocalDateTime({2026, 12, day}, hour, minute);
  time.second = second;
  return time;
}

// The line for empty slot n: dashes for both texts and noimage.gif at 0 by 0, ending in CRLF like
// every slot line.
std::string EmptyLine(int n) {
  const std::string id = std::to_string(n);
  return "start_" + id + "=\"------\"; name_" + id + "=\"------\"; image_" + id + "=\"noimage.gif\"; image_" + id +
         "_x=0; image_" + id + "_y=0;\r\n";
}

// Fixed opening written before the slot lines.
constexpr const char* kHead = "<HTML>\r\n<HEAD>\r\n<SCRIPT LANGUAGE=\"JavaScript\">\r\n";

class EventsPageTest : public ::testing::Test {
 protected:
  std::string WebRoot() const { return dir_.Path() + "/"; }
  std::string Page(int index) const { return test::ReadTextFile(pages_.PagePath(index)); }

  test::CTempDir dir_;
  // events_ and pages_ share the web root and camera 2, so every file name ends in _CAM2.
  CEventList events_{WebRoot(), kCamera};
  CEventsPages pages_{WebRoot(), kCamera};
};

TEST_F(EventsPageTest, EmptyListGivesTenPlaceholderLinesThenTheTemplate) {
  std::string expected = kHead;
  for (int n = 1; n <= 10; ++n) expected += EmptyLine(n);
  expected += "</SCRIPT>tail";
  // The template text follows the ten lines as is, with nothing between them.
  EXPECT_EQ(BuildEventsPage(events_.Records(), "</SCRIPT>tail"), expected);
}

TEST_F(EventsPageTest, EventsAreListedNewestFirstAndElevenLeaveTen) {
  events_.AddEvent(640, 480, At(14, 21, 5, 9));
  std::string expected = kHead;
  expected +=
      "start_1=\"2026/12/14<BR>21:05:09\"; name_1=\"Event ID: 1<BR>File name: event_1_CAM2.jpg<BR>File res.: "
      "640x480\"; image_1=\"event_1_CAM2.jpg\"; image_1_x=640; image_1_y=480;\r\n";
  for (int n = 2; n <= 10; ++n) expected += EmptyLine(n);
  EXPECT_EQ(BuildEventsPage(events_.Records(), ""), expected);

  // Ten more events make eleven in all, and the list keeps ids 11 down to 2. So slot 1 names
  // event_11, slot 10 holds id 2 at 08:02:00, event_1 is gone and no slot is empty.
  for (int i = 2; i <= 11; ++i) events_.AddEvent(320, 240, At(15, 8, i, 0));
  const std::string page = BuildEventsPage(events_.Records(), "");
  EXPECT_NE(page.find("image_1=\"event_11_CAM2.jpg\""), std::string::npos);
  EXPECT_NE(page.find("start_10=\"2026/12/15<BR>08:02:00\"; name_10=\"Event ID: 2<BR>"), std::string::npos);
  EXPECT_EQ(page.find("event_1_CAM2.jpg"), std::string::npos) << "the oldest event dropped out";
  EXPECT_EQ(page.find("------"), std::string::npos);
}

TEST_F(EventsPageTest, TemplateIsReadWholeOrNotAtAll) {
  EXPECT_EQ(pages_.LoadTemplate(), EventsTemplateLoad::kMissing);
  EXPECT_EQ(pages_.Template(), "");

  // A template of exactly kEventsTemplateMaxBytes loads, while one byte more is refused and clears
  // the template.
  const std::string fits(kEventsTemplateMaxBytes, 'x');
  ASSERT_TRUE(test::WriteTextFile(dir_.File("events_def.html"), fits));
  EXPECT_EQ(pages_.LoadTemplate(), EventsTemplateLoad::kLoaded);
  EXPECT_EQ(pages_.Template(), fits);

  ASSERT_TRUE(test::WriteTextFile(dir_.File("events_def.html"), fits + "y"));
  EXPECT_EQ(pages_.LoadTemplate(), EventsTemplateLoad::kTooLong);
  EXPECT_EQ(pages_.Template(), "") << "a cut template would break the page's markup";

  std::filesystem::remove(dir_.File("events_def.html"));
  // A directory under the template's name exists but cannot be read as a file.
  std::filesystem::create_directory(dir_.File("events_def.html"));
  EXPECT_EQ(pages_.LoadTemplate(), EventsTemplateLoad::kUnreadable);
}

// The pages take turns, and only a finished page becomes current: while an event is being
// written, "events.html" still names the previous page, complete.
TEST_F(EventsPageTest, PagesAlternateAndAPageBeingWrittenIsNeverCurrent) {
  ASSERT_TRUE(test::WriteTextFile(dir_.File("events_def.html"), "</SCRIPT>end"));
  pages_.LoadTemplate();
  // A page 1 left by an earlier run, and a page 0 that an older list wrote.
  ASSERT_TRUE(test::WriteTextFile(pages_.PagePath(0), "stale"));
  events_.AddEvent(64, 48, At(14, 9, 0, 0));
  // The start page goes to page 0, overwriting the stale file, and becomes current.
  ASSERT_TRUE(pages_.WriteStartPage(events_));
  EXPECT_EQ(pages_.CurrentPage(), WebRoot() + "events___0_CAM2.html");
  EXPECT_EQ(Page(0), BuildEventsPage(events_.Records(), "</SCRIPT>end")) << "the page shows the list as loaded";

  for (int turn = 1; turn <= 3; ++turn) {
    const std::string before = pages_.CurrentPage();
    const std::string previousPage = test::ReadTextFile(before);
    bool ran = false;
    // The callback runs before the new page is written, while CurrentPage still names the
    // previous, unchanged page. The event it adds appears on the page written next.
    ASSERT_TRUE(pages_.WriteEventsPage(events_, [&] {
      ran = true;
      EXPECT_EQ(pages_.CurrentPage(), before);
      EXPECT_EQ(test::ReadTextFile(before), previousPage);
      events_.AddEvent(64, 48, At(14, 9, turn, 0));
    }));
    EXPECT_TRUE(ran);
    // Page 0 was current, so turn 1 writes page 1, turn 2 page 0 and turn 3 page 1 again. Event
    // ids reach turn + 1 because the start list already held id 1.
    const int index = turn % 2;
    EXPECT_EQ(pages_.CurrentPage(), pages_.PagePath(index));
    EXPECT_EQ(Page(index), BuildEventsPage(events_.Records(), "</SCRIPT>end"));
    EXPECT_NE(Page(index).find("Event ID: " + std::to_string(turn + 1)), std::string::npos);
  }
  // Nothing of the page files' making is left beside them.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 4) << "template, event list, two pages";
}

TEST_F(EventsPageTest, APageThatCannotBeCreatedAddsNoEvent) {
  // The web root names a directory that does not exist, so no page file can be created there.
  CEventsPages nowhere(dir_.File("missing") + "/", kCamera);
  EXPECT_FALSE(nowhere.WriteStartPage(events_));
  bool ran = false;
  // The callback, which would add the event, is not run when the page cannot be written.
  EXPECT_FALSE(nowhere.WriteEventsPage(events_, [&] { ran = true; }));
  EXPECT_FALSE(ran);
  // CurrentPage still names page 0, even though that file was never written.
  EXPECT_EQ(nowhere.CurrentPage(), nowhere.PagePath(0));
  EXPECT_FALSE(nowhere.CopyCurrentPage());
}

TEST_F(EventsPageTest, AlarmCopyAndFileListFollowTheCurrentPage) {
  ASSERT_TRUE(pages_.WriteStartPage(events_));
  // With no events, an alarm uses only noimage.gif and the alarm copy of the page.
  EXPECT_EQ(pages_.AlarmFiles(events_),
            (std::vector<std::string>{WebRoot() + "noimage.gif", WebRoot() + "events_CAM2.html"}));
  // After the start page, the two writes switch to page 1 and then back to page 0, so the alarm
  // copy must match page 0.
  ASSERT_TRUE(pages_.WriteEventsPage(events_, [&] { events_.AddEvent(64, 48, At(14, 9, 0, 0)); }));
  ASSERT_TRUE(pages_.WriteEventsPage(events_, [&] { events_.AddEvent(64, 48, At(14, 9, 1, 0)); }));
  ASSERT_TRUE(pages_.CopyCurrentPage());
  EXPECT_EQ(test::ReadTextFile(pages_.AlarmCopyPath()), Page(0));
  // Each event's picture follows the two fixed files, newest first.
  EXPECT_EQ(pages_.AlarmFiles(events_),
            (std::vector<std::string>{WebRoot() + "noimage.gif", WebRoot() + "events_CAM2.html",
                                      WebRoot() + "event_2_CAM2.jpg", WebRoot() + "event_1_CAM2.jpg"}));
}

}  // namespace
}  // namespace korvan

/*
 * Tests the live view window. A frame and region mask are offered to CLiveFrame from a second
 * thread, and the window paints them only once the Qt event loop runs. Closing the window hides it
 * and emits closedByUser once.
 */
#include "station/qt/live_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <thread>

#include "common/camera_frames.h"
#include "detect/region_mask.h"
#include "pipeline/live_frame.h"

namespace korvan {
namespace {

TEST(LiveWindowTest, PaintsThePictureHandedOverFromAnotherThreadInsideTheBorder) {
  CLiveFrame live;
  CLiveWindow window(live);
  window.SetLiveSize(40, 30);
  // The window is 20 pixels wider and taller than the live size, which leaves room for the border
  // drawn around the picture.
  EXPECT_EQ(window.size(), QSize(60, 50));

  CFrameImage frame;
  ASSERT_TRUE(frame.Allocate(40, 30));
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      std::uint8_t* p = frame.Row(y) + x * 3;
      p[0] = 200;  // blue
      p[1] = 100;
      p[2] = 10;
    }
  }
  CRegionMask mask;
  // The mask is half the frame's width and height. Its ignored 5 x 5 cells lie at the picture's
  // top-left corner, where window pixel (12, 12) is checked.
  ASSERT_TRUE(mask.Reset(20, 15));
  mask.FillRect(0, 0, 5, 5, kMaskIgnored);
  std::thread processing([&] { EXPECT_TRUE(live.Offer(*test::FrameOf(frame), mask, 2, /*motion=*/true)); });
  processing.join();
  // Offer returns before painting, so Wanted stays false until processEvents handles the pending
  // paint.
  EXPECT_FALSE(live.Wanted()) << "one picture waits until it is painted";
  QCoreApplication::processEvents();
  EXPECT_TRUE(live.Wanted());

  const QImage shown = window.grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(30, 30)), QColor(10, 100, 200)) << "blue-green-red rows shown in their colours";
  EXPECT_EQ(QColor(shown.pixel(12, 12)), QColor(10, 100, 0)) << "ignored region tinted";
  EXPECT_EQ(QColor(shown.pixel(2, 25)), QColor(255, 50, 50)) << "red border while motion is held";

  // A second offer with motion false turns the border green once the events are run.
  live.Offer(*test::FrameOf(frame), mask, 2, /*motion=*/false);
  QCoreApplication::processEvents();
  EXPECT_EQ(QColor(window.grab().toImage().pixel(57, 25)), QColor(0, 180, 0));
}

TEST(LiveWindowTest, ClosingHidesTheWindowAndTellsTheOwner) {
  CLiveFrame live;
  CLiveWindow window(live);
  int closed = 0;
  QObject::connect(&window, &CLiveWindow::closedByUser, [&] { ++closed; });
  window.show();
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace korvan

/*
 * Tests a two-ended range slider through its public API, its rendering and real key and mouse
 * events on a shown widget. The fixture gives a 400 x 20 control over 0..1440 and subscribes to
 * the process message bus. It keeps every range-changed notification as its wParam, listed by
 * Parts(), and its lParam, which carries the control's id. Pixel positions follow from the layout:
 * a value v lies OffsetOf(v) pixels into the 370-pixel track, after a 15-pixel arrow.
 */
#include "detect/qt/range_slider.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <utility>
#include <vector>

namespace korvan {
namespace {

using Range = std::pair<double, double>;
using Note = std::pair<MessageWParam, MessageLParam>;

// Passed to the slider; the tests expect it back in the object name and in every notification's
// lParam.
constexpr int kId = 1200;

// A 400 x 20 slider over the minutes of a day: arrows 15 pixels wide, a track of 370 pixels.
class RangeSliderTest : public ::testing::Test {
 protected:
  RangeSliderTest() {
    slider_.resize(400, 20);
    slider_.SetMinMax(0, 1440);
    // Held in subscription_ for the fixture's lifetime. The handler records each notification and
    // returns 0.
    subscription_ = CMessageBus::Process().Subscribe(RangeChangedMessage(), [this](MessageWParam w, MessageLParam l) {
      notes_.emplace_back(w, l);
      return MessageResult{0};
    });
  }

  // Key and mouse events need the widget shown and exposed, so the interactive tests call this
  // first.
  void Show() {
    slider_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider_));
  }
  std::vector<MessageWParam> Parts() const {
    std::vector<MessageWParam> parts;
    for (const Note& n : notes_) parts.push_back(n.first);
    return parts;
  }
  // Grabs a fresh rendering on each call, so it reflects the latest setter.
  QColor PixelAt(int x, int y) { return slider_.grab().toImage().pixelColor(x, y); }

  // Value per track pixel: 1440 / 370 ≈ 3.89 minutes; one arrow-key press moves by this amount.
  static constexpr double kStep = 1440.0 / 370;
  CRangeSlider slider_{kId};
  std::vector<Note> notes_;
  CMessageSubscription subscription_;
};

TEST_F(RangeSliderTest, CarriesItsIdAndRegistersItsMessageByName) {
  EXPECT_EQ(slider_.objectName(), QStringLiteral("ctl1200"));
  EXPECT_NE(RangeChangedMessage(), 0u);
  EXPECT_EQ(CMessageBus::Process().RegisterMessage("RANGE_CHANGED{2E7439A4-12DB-42a2-BB95-3462B3EC39CE}CRangeSlider"),
            RangeChangedMessage());
  EXPECT_EQ(slider_.ArrowWidth(), 15);
  EXPECT_EQ(slider_.TrackLength(), 370);
  // 720 / 1440 * 370 = 185 exactly.
  EXPECT_EQ(slider_.OffsetOf(720), 185);
  EXPECT_EQ(slider_.OffsetOf(360), 93);  // 92.5 rounds up
}

TEST_F(RangeSliderTest, SetRangeIsNormalisedIntoTheScaleWithOneNotificationPerMove) {
  QSignalSpy spy(&slider_, &CRangeSlider::RangeChanged);
  struct Case {
    Range set;
    Range expected;
    std::vector<MessageWParam> parts;
  };
  // The cases run in order on one slider, so each starts from the range the previous case left.
  const Case cases[] = {
      {{100, 50}, {100, 100}, {1}},
      {{-10, 2000}, {0, 1440}, {0, 1}},
      {{2000, 3000}, {1440, 1440}, {1, 0}},
      {{-20, -10}, {0, 0}, {0, 1}},
      {{30, 40}, {30, 40}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set.first << ".." << c.set.second);
    notes_.clear();
    spy.clear();
    slider_.SetRange(c.set.first, c.set.second);
    EXPECT_EQ(slider_.GetRange(), c.expected);
    EXPECT_EQ(Parts(), c.parts);
    // The Qt signal and the bus message must fire the same number of times with the same part
    // numbers.
    ASSERT_EQ(spy.size(), static_cast<qsizetype>(c.parts.size()));
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      EXPECT_EQ(spy[static_cast<qsizetype>(i)][0].toInt(), static_cast<int>(c.parts[i]));
      EXPECT_EQ(notes_[i].second, kId);
    }
  }
}

TEST_F(RangeSliderTest, ScaleIsSortedAndAShrinkingScaleMovesTheRange) {
  slider_.SetRange(100, 1300);
  // The bounds are swapped into order, and the range 100..1300 is then clamped to 200..1000 on
  // both ends.
  slider_.SetMinMax(1000, 200);
  EXPECT_EQ(slider_.GetMinMax(), (Range{200, 1000}));
  EXPECT_EQ(slider_.GetRange(), (Range{200, 1000}));
}

TEST_F(RangeSliderTest, InvertedScaleStoresNegatedValuesButAnswersInTheCallersTerms) {
  CRangeSlider inverted;
  inverted.resize(400, 20);
  inverted.SetInverted(true);
  inverted.SetMinMax(0, 100);
  inverted.SetRange(10, 20);
  EXPECT_EQ(inverted.GetMinMax(), (Range{0, 100}));
  EXPECT_EQ(inverted.GetRange(), (Range{10, 20}));
  // The low end is drawn at the far end of the track.
  EXPECT_GT(inverted.OffsetOf(10), inverted.OffsetOf(20));
  // The low end is clamped to the caller's minimum 0, not to the stored negated scale.
  inverted.SetRange(-5, 20);
  EXPECT_EQ(inverted.GetRange(), (Range{0, 20}));
  inverted.SetVisualMinMax(30, 150);
  EXPECT_EQ(inverted.GetVisualMinMax(), (Range{30, 100}));
}

TEST_F(RangeSliderTest, VisualRangeIsClampedToTheScale) {
  struct Case {
    Range set;
    Range expected;
  };
  const Case cases[] = {
      {{-10, 500}, {0, 500}},       {{-20, -10}, {0, 0}},        {{1500, 2000}, {1440, 1440}},
      {{600, 400}, {600, 600}},     {{500, 1500}, {500, 1440}},  {{10, 20}, {10, 20}},
  };
  for (const Case& c : cases) {
    slider_.SetVisualMinMax(c.set.first, c.set.second);
    EXPECT_EQ(slider_.GetVisualMinMax(), c.expected) << c.set.first << ".." << c.set.second;
  }
  // Visual-range changes never notify.
  EXPECT_TRUE(notes_.empty());
}

TEST_F(RangeSliderTest, DrawsArrowsBarAndTheVisualBandOnlyWhereItOverlaps) {
  slider_.SetRange(360, 720);  // left arrow 93..107, bar 108..199, right arrow 200..214
  slider_.SetVisualMinMax(500, 1000);
  slider_.SetVisualMode(true);
  // Track pixels outside the range, here left of the left arrow and right of the right arrow, are
  // drawn in grey 120.
  EXPECT_EQ(PixelAt(50, 10), QColor(120, 120, 120));
  EXPECT_EQ(PixelAt(300, 10), QColor(120, 120, 120));
  // x = 120 lies in the bar but before the band, which begins at 15 + OffsetOf(500) = 15 +
  // round(128.47) = 143.
  EXPECT_EQ(PixelAt(120, 10), QColor(Qt::white));
  EXPECT_EQ(PixelAt(170, 10), QColor(200, 200, 250));  // band from 143 to the bar's end
  EXPECT_NE(PixelAt(207, 10), QColor(120, 120, 120));  // right arrow button
  EXPECT_NE(PixelAt(95, 10), QColor(120, 120, 120));   // left arrow button

  // 800..1000 lies wholly above the selected end 720, so nothing overlaps the bar.
  slider_.SetVisualMinMax(800, 1000);  // beyond the selected range: no band
  EXPECT_EQ(PixelAt(170, 10), QColor(Qt::white));
  slider_.SetVisualMinMax(500, 1000);
  // With visual mode off the band is not drawn even where it overlaps.
  slider_.SetVisualMode(false);
  EXPECT_EQ(PixelAt(170, 10), QColor(Qt::white));
}

TEST_F(RangeSliderTest, ArrowKeysMoveTheRangeOrWithShiftItsRightEnd) {
  Show();
  slider_.setFocus();
  slider_.SetRange(360, 720);
  notes_.clear();

  // A plain arrow key shifts both ends by one track pixel, keeping the width.
  QTest::keyClick(&slider_, Qt::Key_Right);
  EXPECT_DOUBLE_EQ(slider_.GetRange().first, 360 + kStep);
  EXPECT_DOUBLE_EQ(slider_.GetRange().second, 720 + kStep);
  QTest::keyClick(&slider_, Qt::Key_Left);
  EXPECT_DOUBLE_EQ(slider_.GetRange().first, 360);
  // Shift moves only the right end; the left end stays at 360.
  QTest::keyClick(&slider_, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(slider_.GetRange().first, 360);
  EXPECT_DOUBLE_EQ(slider_.GetRange().second, 720 - kStep);
  EXPECT_EQ(Parts(), (std::vector<MessageWParam>{2, 2, 0}));

  const Range before = slider_.GetRange();
  // Control-modified arrows and Up are ignored, so no fourth notification arrives.
  QTest::keyClick(&slider_, Qt::Key_Right, Qt::ControlModifier);
  QTest::keyClick(&slider_, Qt::Key_Up);  // not an arrow of a horizontal control
  EXPECT_EQ(slider_.GetRange(), before);
  EXPECT_EQ(notes_.size(), 3u);
}

TEST_F(RangeSliderTest, ArrowKeysStopAtTheEndsOfTheScale) {
  Show();
  slider_.setFocus();
  // The range is half a step wide; shifting it right pins the right end at 1440, and the left end
  // follows up to it.
  slider_.SetRange(1440 - kStep / 2, 1440);
  QTest::keyClick(&slider_, Qt::Key_Right);  // the range shrinks against the end
  EXPECT_EQ(slider_.GetRange(), (Range{1440, 1440}));

  slider_.SetRange(0, 0);
  QTest::keyClick(&slider_, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(slider_.GetRange(), (Range{0, 0}));
  QTest::keyClick(&slider_, Qt::Key_Left);
  EXPECT_EQ(slider_.GetRange(), (Range{0, 0}));
}

TEST_F(RangeSliderTest, DraggingAnArrowMovesItsEndUpToTheOtherEnd) {
  Show();
  slider_.SetRange(360, 720);
  notes_.clear();

  // x = 100 lies on the left arrow, which spans 93..107.
  QTest::mousePress(&slider_, Qt::LeftButton, {}, QPoint(100, 10));
  EXPECT_TRUE(slider_.IsDragging());
  EXPECT_TRUE(slider_.hasFocus());
  QTest::mouseMove(&slider_, QPoint(50, 10));
  // The arrow's centre follows the cursor: x = 50 gives (50 - 7) * kStep ≈ 167.4.
  EXPECT_DOUBLE_EQ(slider_.GetRange().first, (50 - 7) * kStep);
  // The left end may not pass the right end, so it stops at 720.
  QTest::mouseMove(&slider_, QPoint(390, 10));
  EXPECT_EQ(slider_.GetRange(), (Range{720, 720}));
  QTest::mouseMove(&slider_, QPoint(0, 10));
  EXPECT_EQ(slider_.GetRange(), (Range{0, 720}));
  QTest::mouseRelease(&slider_, Qt::LeftButton, {}, QPoint(0, 10));
  EXPECT_FALSE(slider_.IsDragging());
  // One notification per move that changed the range; press and release add none.
  EXPECT_EQ(Parts(), (std::vector<MessageWParam>{0, 0, 0}));

  notes_.clear();
  // 15 + 185 + 7 = 207, the centre of the right arrow.
  const int rightArrow = 15 + slider_.OffsetOf(720) + 7;
  QTest::mousePress(&slider_, Qt::LeftButton, {}, QPoint(rightArrow, 10));
  QTest::mouseMove(&slider_, QPoint(300, 10));
  // The right arrow's centre sits 22 pixels in (15 for the left arrow plus 7), so x = 300 gives
  // 278 * kStep ≈ 1081.9.
  EXPECT_DOUBLE_EQ(slider_.GetRange().second, (300 - 22) * kStep);
  QTest::mouseMove(&slider_, QPoint(300, 10));  // no change: reported as the left end
  QTest::mouseMove(&slider_, QPoint(399, 10));
  EXPECT_EQ(slider_.GetRange(), (Range{0, 1440}));
  QTest::mouseRelease(&slider_, Qt::LeftButton, {}, QPoint(399, 10));
  EXPECT_EQ(Parts(), (std::vector<MessageWParam>{1, 0, 1}));

  // Moves without a press on a part change nothing.
  notes_.clear();
  QTest::mouseMove(&slider_, QPoint(200, 10));
  EXPECT_EQ(slider_.GetRange(), (Range{0, 1440}));
  EXPECT_TRUE(notes_.empty());
}

TEST_F(RangeSliderTest, DraggingTheBarKeepsItsWidthAndStopsAtTheEnds) {
  Show();
  slider_.SetRange(360, 720);
  notes_.clear();
  // x = 150 lies on the bar, which spans 108..199.
  QTest::mousePress(&slider_, Qt::LeftButton, {}, QPoint(150, 10));
  QTest::mouseMove(&slider_, QPoint(200, 10));
  // The bar's centre jumps to the value under the cursor: (200 - 15) * kStep = 720, so 540..900,
  // width 360 kept.
  EXPECT_DOUBLE_EQ(slider_.GetRange().first, (200 - 15) * kStep - 180);
  EXPECT_DOUBLE_EQ(slider_.GetRange().second, (200 - 15) * kStep + 180);
  // Past either end the whole range stops at the scale's edge with its width intact.
  QTest::mouseMove(&slider_, QPoint(1000, 10));
  EXPECT_EQ(slider_.GetRange(), (Range{1080, 1440}));
  QTest::mouseMove(&slider_, QPoint(-500, 10));
  EXPECT_EQ(slider_.GetRange(), (Range{0, 360}));
  QTest::mouseRelease(&slider_, Qt::LeftButton, {}, QPoint(-500, 10));
  EXPECT_EQ(Parts(), (std::vector<MessageWParam>{2, 2, 2}));
}

TEST_F(RangeSliderTest, PressOnTheTrackOutsideEveryPartStartsNoDrag) {
  Show();
  slider_.SetRange(360, 720);
  // x = 40 is on the track but left of the left arrow at 93.
  QTest::mousePress(&slider_, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_FALSE(slider_.IsDragging());
  QTest::mouseMove(&slider_, QPoint(300, 10));
  QTest::mouseRelease(&slider_, Qt::LeftButton, {}, QPoint(300, 10));
  EXPECT_EQ(slider_.GetRange(), (Range{360, 720}));
}

TEST_F(RangeSliderTest, EmptyScaleOrTooNarrowControlNeverDividesByZero) {
  Show();
  // A zero-width scale leaves no value per pixel; the control must still paint, take keys and take
  // mouse events.
  slider_.SetMinMax(5, 5);
  EXPECT_EQ(slider_.GetRange(), (Range{5, 5}));
  EXPECT_EQ(slider_.OffsetOf(5), 0);
  slider_.grab();
  slider_.setFocus();
  QTest::keyClick(&slider_, Qt::Key_Right);
  QTest::mousePress(&slider_, Qt::LeftButton, {}, QPoint(5, 10));
  QTest::mouseMove(&slider_, QPoint(200, 10));
  QTest::mouseRelease(&slider_, Qt::LeftButton, {}, QPoint(200, 10));
  EXPECT_EQ(slider_.GetRange(), (Range{5, 5}));

  CRangeSlider narrow;
  // 20 pixels minus two 15-pixel arrows leaves a track of -10.
  narrow.resize(20, 20);  // narrower than its two arrows
  narrow.SetMinMax(0, 100);
  narrow.SetRange(10, 50);
  EXPECT_LE(narrow.TrackLength(), 0);
  EXPECT_EQ(narrow.OffsetOf(50), 0);
  narrow.grab();
  QTest::keyClick(&narrow, Qt::Key_Right);
  EXPECT_EQ(narrow.GetRange(), (Range{10, 50}));
}

TEST_F(RangeSliderTest, VerticalControlRunsDownwardsAndMovesWithUpAndDown) {
  CRangeSlider vertical(kId);
  vertical.SetHorizontal(false);
  vertical.resize(20, 400);
  vertical.SetMinMax(0, 1440);
  vertical.SetRange(360, 720);
  vertical.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&vertical));
  // A vertical control measures its track along its height, so 400 high gives 370 as before.
  EXPECT_EQ(vertical.TrackLength(), 370);
  const QImage picture = vertical.grab().toImage();
  // y = 120 falls in the bar (108..199), y = 50 before the left end.
  EXPECT_EQ(picture.pixelColor(10, 120), QColor(Qt::white));
  EXPECT_EQ(picture.pixelColor(10, 50), QColor(120, 120, 120));

  vertical.setFocus();
  // Down acts as Right does on a horizontal control.
  QTest::keyClick(&vertical, Qt::Key_Down);
  EXPECT_DOUBLE_EQ(vertical.GetRange().first, 360 + kStep);
  QTest::mousePress(&vertical, Qt::LeftButton, {}, QPoint(10, 150));
  // As with the horizontal bar drag, the range stops at the end with its width 360 kept.
  QTest::mouseMove(&vertical, QPoint(10, 1000));
  QTest::mouseRelease(&vertical, Qt::LeftButton, {}, QPoint(10, 1000));
  EXPECT_EQ(vertical.GetRange(), (Range{1080, 1440}));
}

}  // namespace
}  // namespace korvan
